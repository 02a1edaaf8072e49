#pragma once
#include "content/content-manifest.h"
#include "content/performer-directory.h"

#include <filesystem>
#include <vector>

namespace pellowmar {

struct ContentCatalog;

// Checks that every performer portrait among the version's required files
// ("portrait.png" in each supported performer's sprite folder, judged by
// `directory`, the folder's own performer directory) decodes as an image, through a thumbnail
// of at most 320 pixels a side, read by the one reader of content pictures. A
// portrait that is not a regular file, is larger than the picture limit, is
// no PNG or declares more pixels than a portrait's budget does not decode.
// Other files are not opened.
// Throws ContentError::damaged for the first that does not decode.
void verifyPortraits(const std::filesystem::path& folder, const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);

} // namespace pellowmar
