#pragma once
// A complete content version for the built-in roster, made on the machine from
// nothing: scene pictures, sprite folders with portraits and performance
// documents, the index files, the performer directory and the version's
// manifest. The same seed always gives the same bytes.
#include "content/content-manifest.h"

#include <cstdint>
#include <filesystem>

namespace pellowmar::demo {

inline constexpr std::uint64_t defaultDemoSeed = 1;

// Pixels of the side of a scene picture.
inline constexpr int scenePictureSide = 512;

// Writes the version into `folder`, which must be absent or empty, with its
// manifest as ".manifest.json" (so the folder is also an installed version).
// Work is spread over the machine's cores. Throws on any file error, and
// std::invalid_argument when the folder holds something.
ContentManifest generateDemoContent(const std::filesystem::path& folder, std::uint64_t seed = defaultDemoSeed);

// The manifest of the files of a version folder: every file except the
// version's own manifest copies, sorted by path, named by a version derived
// from the files' digests.
ContentManifest manifestOfFolder(const std::filesystem::path& folder);

} // namespace pellowmar::demo
