#include "content-store/portrait-check.h"

#include "base/work-lanes.h"
#include "content-store/content-error.h"
#include "content/content-catalog-loading.h"
#include "content/content-picture.h"

#include <algorithm>
#include <thread>

namespace pellowmar {

namespace {

// A portrait at its budget is a fraction of a second of one core to read
// through, and a version holds one for each performer: they are read side by
// side, on as many threads as a download's transfers take.
constexpr std::size_t portraitLanes = 4;

} // namespace

void verifyPortraits(const std::filesystem::path& folder, const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    std::vector<std::filesystem::path> portraits;
    for (const ContentManifest::File& file : requiredFiles(directory, catalog, files)) {
        if (file.path.ends_with("/portrait.png"))
            portraits.push_back(folder / file.path);
    }
    const std::size_t lanes = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, portraitLanes);
    runInLanes(portraits.size(), lanes, [&portraits](std::size_t i) {
        if (!pictureDecodes(portraits[i], ContentPictureKind::portrait))
            throw ContentError::damaged();
    });
}

} // namespace pellowmar
