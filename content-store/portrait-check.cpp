#include "content-store/portrait-check.h"

#include "content-store/content-error.h"
#include "content/content-catalog-loading.h"
#include "content/content-picture.h"

namespace pellowmar {

namespace {

constexpr int thumbnailSide = 320;

} // namespace

void verifyPortraits(const std::filesystem::path& folder, const PerformerDirectory::Contents& directory,
    const ContentCatalog& catalog, const std::vector<ContentManifest::File>& files)
{
    for (const ContentManifest::File& file : requiredFiles(directory, catalog, files)) {
        if (file.path.ends_with("/portrait.png")
            && readPictureThumbnail(folder / file.path, ContentPictureKind::portrait, thumbnailSide).isNull())
            throw ContentError::damaged();
    }
}

} // namespace pellowmar
