#pragma once
#include "updater/update-framework.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// One archive the update feed offers.
struct UpdateFeedItem {
    UpdateItem item;
    // "linux-x86_64" and the like; items for another platform are not ours.
    std::string platform;
    // Exact size of the archive in bytes.
    std::int64_t size = 0;
    std::string url;
    // Ed25519 signature of the archive's bytes, Base64.
    std::string signature;
};

// The largest feed read; anything longer is not a feed of ours.
inline constexpr std::int64_t maximumUpdateFeedBytes = 1 << 20;

// The platform tag of this build's archives.
std::string_view currentUpdatePlatform();

// Reads the feed {"items": [...]} and keeps the items for `platform`. A text
// that is not such a feed gives nothing; `log` receives one line per reason an
// item or the feed was left out.
std::optional<std::vector<UpdateFeedItem>> parseUpdateFeed(std::string_view text, std::string_view platform,
    std::vector<std::string>& log);

} // namespace pellowmar
