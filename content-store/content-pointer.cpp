/*
 * Reads and writes the JSON object whose one required field names the content version folder.
 */
#include "content-store/content-pointer.h"
#include "base/json.h"

namespace pellowmar {

ContentPointer ContentPointer::fromJson(const Json& json)
{
    return { JsonReader(json).required<std::string>("version") };
}

Json ContentPointer::toJson() const
{
    return JsonWriter().set("version", version).take();
}

} // namespace pellowmar
