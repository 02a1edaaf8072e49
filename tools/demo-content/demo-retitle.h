#pragma once
// A variant of a generated demo version for measuring the app on crafted
// content: every title of one performer's performance document replaced by a
// text of a given length, and the version's manifest made again for it.
#include "content/content-manifest.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace pellowmar::demo {

// Rewrites the "performance.json" of `performer` in the version in `folder`
// (a generated one) with each title `bytes` long, then the version's
// ".manifest.json". Returns the new manifest; throws std::invalid_argument
// when no document of the version belongs to the performer.
ContentManifest retitleDemoContent(const std::filesystem::path& folder, std::size_t bytes, const std::string& performer);

} // namespace pellowmar::demo
