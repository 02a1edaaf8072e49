/*
 * Converts a preview pin to and from JSON with JsonReader and JsonWriter: version and performers
 * are required on reading, and online may be absent.
 */
#include "content-store/content-preview-pin.h"
#include "base/json.h"

namespace pellowmar {

ContentPreviewPin ContentPreviewPin::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return { reader.required<std::string>("version"), reader.optional<std::string>("online"),
        reader.required<std::vector<std::string>>("performers") };
}

Json ContentPreviewPin::toJson() const
{
    return JsonWriter().set("version", version).set("online", online).set("performers", performers).take();
}

} // namespace pellowmar
