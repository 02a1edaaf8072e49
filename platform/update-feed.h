#pragma once
#include "updater/update-framework.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// One archive the update feed offers. Everything but the address is what the
// release signature vouches for (portable-update-signature.h).
struct UpdateFeedItem {
    UpdateItem item;
    // "linux-x86_64" and the like; items for another platform are not ours.
    std::string platform;
    // Exact size of the archive in bytes.
    std::int64_t size = 0;
    // SHA-256 of the archive, 64 lower-case hexadecimal digits.
    std::string sha256;
    std::string url;
    // Ed25519 signature of the item's release message, Base64.
    std::string releaseSignature;
};

// The largest feed read; anything longer is not a feed of ours.
inline constexpr std::int64_t maximumUpdateFeedBytes = 1 << 20;

// The platform tag of this build's archives.
std::string_view currentUpdatePlatform();

// Reads the feed {"items": [...]} and keeps the well-formed items for
// `platform`. A text that is not such a feed gives nothing; a malformed item is
// left out and the others kept. `log` receives one line per reason an item or
// the feed was left out. Members the app does not read ("signature", the
// archive's own signature that earlier versions check) are ignored.
std::optional<std::vector<UpdateFeedItem>> parseUpdateFeed(std::string_view text, std::string_view platform,
    std::vector<std::string>& log);

} // namespace pellowmar
