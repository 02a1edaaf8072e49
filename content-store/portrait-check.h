#pragma once
#include "content/content-manifest.h"
#include "content/performer-directory.h"

#include <filesystem>
#include <vector>

namespace pellowmar {

struct ContentCatalog;

// Checks that every performer portrait among the version's required files
// ("portrait.png" in each supported performer's sprite folder, judged by
// `directory`, the folder's own performer directory) decodes as an image, by
// the one reader of content pictures: read through to its last row, which is
// all a thumbnail of it needs to be made, without making one. A portrait that is not a
// regular file, is larger than the picture limit, is no PNG or declares more
// pixels than a portrait's budget does not decode. Other files are not
// opened. The portraits are read side by side on a few threads, in the
// cancellation of the calling job.
// Throws ContentError::damaged when one does not decode, CancelledError once
// the job is cancelled.
void verifyPortraits(const std::filesystem::path& folder, const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files);

} // namespace pellowmar
