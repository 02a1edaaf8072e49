#pragma once
#include "platform/update-feed.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// The bytes a release signature covers: one line per claim of the feed item, in
// this order, each ending in a line feed, the first naming the format:
//   pellowmar-update-1
//   version=<version>
//   build=<build>
//   channel=<channel, empty for the default one>
//   platform=<platform>
//   size=<size in decimal>
//   sha256=<digest of the archive, lower-case hexadecimal>
// So a signature binds the archive's bytes (through their size and digest) to
// the version, build, channel and platform the feed gives them. The claims are
// written as the feed gives them; an item whose claims hold a line break or a
// control character has no message.
std::optional<std::string> releaseMessage(const UpdateFeedItem& item);

// Whether the item's release signature is the Ed25519 signature of its release
// message by the key whose 32 raw bytes `publicKeyBase64` encodes.
bool hasValidReleaseSignature(const UpdateFeedItem& item, std::string_view publicKeyBase64);

} // namespace pellowmar
