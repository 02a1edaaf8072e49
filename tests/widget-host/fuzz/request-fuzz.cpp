// Answers one control request line, as the host reads it from its socket, with
// the real widget extension. The input's first line is the request; the rest,
// when there is any, is the widget file the host started with. Whatever the
// line, the reply says ok or gives a reason; a refused request changes neither
// the widgets nor their file, and an answered one leaves the file holding
// exactly the widgets the host shows.
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "widget-host/extension-loader.h"
#include "widget-host/widget-collection.h"
#include "widget-host/widget-host-control.h"

#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::optional<std::string> fileBytes(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return std::nullopt;
    return WidgetCollection::load(file).toBytes().toStdString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const LoadedExtension loaded = loadWidgetExtension();
    const std::string_view input = test::fuzzText(data, size);
    const std::size_t newline = input.find('\n');
    const std::string_view line = input.substr(0, newline);
    const std::string_view start = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const test::TempDir dir;
    const std::filesystem::path file = dir / "widgets.json";
    WidgetCollection widgets;
    if (!start.empty()) {
        try {
            widgets = WidgetCollection::load(dir.write("widgets.json", start));
        } catch (const WidgetFileError&) {
            return 0; // the host does not start with a file it cannot read
        }
    }
    const QByteArray before = widgets.toBytes();
    const auto fileBefore = fileBytes(file);

    WidgetHostControl control(*loaded.extension, std::move(widgets), file, {});
    const QJsonObject reply = control.answer(QByteArray(line.data(), qsizetype(line.size())));
    require(reply.value("ok").isBool());
    if (!reply.value("ok").toBool()) {
        require(!reply.value("error").toString().isEmpty());
        require(control.widgets().toBytes() == before);
        require(fileBytes(file) == fileBefore);
    } else if (control.widgets().toBytes() != before) {
        require(fileBytes(file) == control.widgets().toBytes().toStdString());
    }
    return 0;
}
