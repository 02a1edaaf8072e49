#include "platform/update-feed.h"

#include "base/json.h"

namespace pellowmar {

std::string_view currentUpdatePlatform()
{
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

std::optional<std::vector<UpdateFeedItem>> parseUpdateFeed(std::string_view text, std::string_view platform,
    std::vector<std::string>& log)
{
    if (static_cast<std::int64_t>(text.size()) > maximumUpdateFeedBytes) {
        log.push_back("update feed ignored: " + std::to_string(text.size()) + " bytes is more than a feed may have");
        return std::nullopt;
    }
    std::vector<UpdateFeedItem> items;
    try {
        const auto json = parseJson(text);
        const JsonReader feed(json);
        const auto* list = feed.find("items");
        if (!list || !list->is_array())
            throw JsonError("items", "expected an array");
        for (std::size_t i = 0; i < list->size(); ++i) {
            try {
                const JsonReader member((*list)[i]);
                UpdateFeedItem entry;
                entry.item.displayVersion = member.required<std::string>("version");
                entry.item.buildString = member.required<std::string>("build");
                entry.item.channel = member.optional<std::string>("channel", {});
                entry.platform = member.required<std::string>("platform");
                entry.size = member.required<std::int64_t>("size");
                entry.url = member.required<std::string>("url");
                entry.signature = member.required<std::string>("signature");
                if (entry.size <= 0)
                    throw JsonError("size", "expected a positive size");
                if (entry.platform != platform) {
                    log.push_back("update feed item " + entry.item.displayVersion + " skipped: it is for "
                        + entry.platform + ", not " + std::string(platform));
                    continue;
                }
                items.push_back(std::move(entry));
            } catch (const JsonError& error) {
                throw error.prefixed("items[" + std::to_string(i) + "]");
            }
        }
    } catch (const JsonError& error) {
        log.push_back("update feed ignored: malformed at '" + error.path() + "': " + error.reason());
        return std::nullopt;
    }
    return items;
}

} // namespace pellowmar
