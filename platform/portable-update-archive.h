#pragma once
#include "platform/update-feed.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// The file in every portable archive that says which release it holds,
// relative to the archive's top folder: {"version": ..., "build": ...,
// "platform": ...}, written when the archive is built.
inline constexpr std::string_view archiveReleaseFile = "share/pellowmar/release.json";

// Why the unpacked install at `folder` is not the release the feed item vouches
// for, or nothing when its release file names the item's version, build and
// platform. The reason is for the log.
std::optional<std::string> archiveReleaseMismatch(const std::filesystem::path& folder, const UpdateFeedItem& item);

} // namespace pellowmar
