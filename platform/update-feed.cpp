/*
 * Reads the JSON update feed. The whole text is parsed first, then each element of "items" is read
 * alone by readItem, which throws JsonError for a missing or bad member. An error inside one item
 * is caught per item, logged with its index and skipped. An error in the feed's own shape rejects
 * the whole feed. currentUpdatePlatform gives the tag the caller compares items against.
 */
#include "platform/update-feed.h"

#include "base/json.h"

namespace pellowmar {

// The tag is fixed at compile time from the target architecture.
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

namespace {

bool isLowerHexDigest(std::string_view text)
{
    // Exactly 64 characters from 0-9 and a-f; upper-case digits such as "AB" fail.
    return text.size() == 64
        && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

UpdateFeedItem readItem(const Json& json)
{
    const JsonReader member(json);
    UpdateFeedItem entry;
    entry.item.displayVersion = member.required<std::string>("version");
    entry.item.buildString = member.required<std::string>("build");
    entry.item.channel = member.optional<std::string>("channel", {});
    entry.platform = member.required<std::string>("platform");
    entry.size = member.required<std::int64_t>("size");
    entry.sha256 = member.required<std::string>("sha256");
    entry.url = member.required<std::string>("url");
    entry.releaseSignature = member.required<std::string>("releaseSignature");
    // These checks run after every required member was read, so a missing member is reported
    // before a bad value.
    if (entry.size <= 0)
        throw JsonError("size", "expected a positive size");
    if (!isLowerHexDigest(entry.sha256))
        throw JsonError("sha256", "expected 64 lower-case hexadecimal digits");
    return entry;
}

} // namespace

std::optional<std::vector<UpdateFeedItem>> parseUpdateFeed(std::string_view text, std::string_view platform,
    std::vector<std::string>& log)
{
    // The limit is 1 << 20 = 1048576 bytes: a text of 1048577 bytes is logged and gives no value
    // without being parsed, while one of exactly 1048576 is parsed.
    if (static_cast<std::int64_t>(text.size()) > maximumUpdateFeedBytes) {
        log.push_back("update feed ignored: " + std::to_string(text.size()) + " bytes is more than a feed may have");
        return std::nullopt;
    }
    std::vector<UpdateFeedItem> items;
    try {
        const auto json = parseJson(text);
        const JsonReader feed(json);
        const auto* list = feed.find("items");
        // A missing or non-array "items" rejects the whole feed through the outer catch.
        if (!list || !list->is_array())
            throw JsonError("items", "expected an array");
        for (std::size_t i = 0; i < list->size(); ++i) {
            try {
                auto entry = readItem((*list)[i]);
                // The platform is compared only after readItem succeeded, so a malformed item for
                // another platform is logged as malformed.
                if (entry.platform != platform) {
                    log.push_back("update feed item " + entry.item.displayVersion + " skipped: it is for "
                        + entry.platform + ", not " + std::string(platform));
                    continue;
                }
                items.push_back(std::move(entry));
            } catch (const JsonError& error) {
                // error.prefixed puts the item's index, such as items[2], in front of the logged
                // path.
                const auto where = error.prefixed("items[" + std::to_string(i) + "]");
                log.push_back("update feed item skipped: malformed at '" + where.path() + "': " + where.reason());
            }
        }
    } catch (const JsonError& error) {
        log.push_back("update feed ignored: malformed at '" + error.path() + "': " + error.reason());
        return std::nullopt;
    }
    // A valid feed with no matching item gives an empty vector, not an absent value.
    return items;
}

} // namespace pellowmar
