#include "store/published-desktop.h"
#include "base/json.h"

#include <set>

namespace pellowmar {

SharedStore::Header SharedStore::Header::fromJson(const Json& json)
{
    return { JsonReader(json).required<std::int64_t>("schema") };
}

PublishedDesktop PublishedDesktop::fromJson(const Json& json)
{
    const JsonReader reader(json);
    PublishedDesktop desktop;
    desktop.revision = reader.required<Uuid>("revision");
    desktop.composition = reader.required<DesktopComposition>("composition");
    desktop.date = reader.required<Date>("date");
    desktop.schema = reader.required<std::int64_t>("schema");
    desktop.widgetOrder = reader.optional<std::vector<std::int64_t>>("widgetOrder");
    return desktop;
}

Json PublishedDesktop::toJson() const
{
    return JsonWriter()
        .set("revision", revision)
        .set("composition", composition)
        .set("date", date)
        .set("schema", schema)
        .set("widgetOrder", widgetOrder)
        .take();
}

std::vector<std::int64_t> PublishedDesktop::effectiveOrder() const
{
    if (widgetOrder)
        return *widgetOrder;
    std::vector<std::int64_t> order;
    const std::int64_t cells = composition.grid.cellCount();
    for (std::int64_t slot = 0; slot < cells; ++slot)
        order.push_back(slot);
    return order;
}

bool PublishedDesktop::isValid() const
{
    if (!composition.isValid())
        return false;
    const auto order = effectiveOrder();
    if (static_cast<std::int64_t>(order.size()) != composition.grid.cellCount())
        return false;
    std::set<std::int64_t> seen;
    for (const std::int64_t slot : order) {
        if (slot < 0 || slot > 8 || !seen.insert(slot).second)
            return false;
    }
    return true;
}

std::map<std::int64_t, std::int64_t> PublishedDesktop::sceneBySlot() const
{
    std::map<std::int64_t, std::int64_t> scenes;
    if (!isValid())
        return scenes;
    const auto order = effectiveOrder();
    for (std::size_t i = 0; i < order.size(); ++i)
        scenes[order[i]] = composition.scenes[i];
    return scenes;
}

std::optional<std::int64_t> PublishedDesktop::scene(std::int64_t slot) const
{
    const auto scenes = sceneBySlot();
    const auto found = scenes.find(slot);
    if (found == scenes.end())
        return std::nullopt;
    return found->second;
}

} // namespace pellowmar
