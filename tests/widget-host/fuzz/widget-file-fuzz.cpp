// Reads arbitrary bytes as the host's widget file.
// Whatever the bytes, reading either refuses the file with WidgetFileError or
// gives widgets that write back to a file reading as the same widgets, and to
// which one more widget can be added under an id of its own.
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "widget-host/widget-collection.h"

#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TempDir dir;
    const std::string_view text = test::fuzzText(data, size);
    WidgetCollection collection;
    try {
        collection = WidgetCollection::load(dir.write("widgets.json", text));
    } catch (const WidgetFileError&) {
        return 0;
    }
    require(WidgetCollection::fromBytes(collection.toBytes()).toBytes() == collection.toBytes());

    PlacedWidget widget;
    widget.kind = QStringLiteral("PellowmarGallerySlot1");
    const int id = collection.add(widget);
    require(id > 0 && collection.find(id) == &collection.widgets().back());
    for (const PlacedWidget& placed : collection.widgets())
        require(&placed == &collection.widgets().back() || placed.id != id);
    return 0;
}
