#include "store/performer-selection.h"

#include "base/file.h"
#include "base/json.h"

namespace pellowmar {

SharedStore::Selection SharedStore::Selection::fromJson(const Json& json)
{
    return { JsonReader(json).required<std::string>("performer") };
}

Json SharedStore::Selection::toJson() const
{
    return JsonWriter().set("performer", performer).take();
}

void SharedStore::saveSelection(const std::string& performer) const
{
    writeStateFile(selectionName, dumpJson(Selection { performer }.toJson()));
}

std::optional<std::string> SharedStore::loadSelection() const
{
    try {
        if (auto bytes = readStateFileWithRootFallback(selectionName))
            return Selection::fromJson(parseJson(*bytes)).performer;
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    return std::nullopt;
}

} // namespace pellowmar
