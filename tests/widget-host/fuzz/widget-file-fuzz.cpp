// Reads arbitrary bytes as the host's widget file.
// Whatever the bytes, reading either refuses the file with WidgetFileError or
// gives widgets that write back to a file reading as the same widgets, with
// the entries beyond those shown as they were written, and to which one more
// widget can be added under an id of its own. Where the entries lie in the
// text is found as Qt's reader finds them.
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "widget-host/json-member-elements.h"
#include "widget-host/widget-collection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

    const QByteArray bytes = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    const QJsonArray entries = QJsonDocument::fromJson(bytes).object().value("widgets").toArray();
    const auto spans = memberArrayElements(bytes, u"widgets");
    require(spans && spans->size() == std::size_t(entries.size()));
    for (std::size_t n = 0; n < spans->size(); ++n) {
        const JsonSpan span = (*spans)[n];
        const QByteArray element = bytes.sliced(span.begin, span.end - span.begin);
        require(QJsonDocument::fromJson("[" + element + "]").array().at(0) == entries.at(qsizetype(n)));
    }
    if (collection.heldBackCount() > 0) {
        const qsizetype first = (*spans)[WidgetCollection::maxWidgets].begin;
        require(collection.toBytes().contains(bytes.sliced(first, spans->back().end - first)));
    }

    PlacedWidget widget;
    widget.kind = QStringLiteral("PellowmarGallerySlot1");
    const int id = collection.add(widget);
    require(id > 0 && collection.find(id) == &collection.widgets().back());
    for (const PlacedWidget& placed : collection.widgets())
        require(&placed == &collection.widgets().back() || placed.id != id);
    return 0;
}
