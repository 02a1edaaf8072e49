#include "content-store/portrait-check.h"

#include "base/file.h"
#include "content-store/content-error.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace pellowmar {

namespace {

constexpr int thumbnailSide = 320;

bool decodes(const std::filesystem::path& file)
{
    // Read as every content file is, so that a FIFO or an outsized file in a
    // portrait's place fails the check instead of holding it.
    QByteArray bytes;
    try {
        bytes = QByteArray::fromStdString(readFile(file, FollowLinks::yes, maxPictureBytes));
    } catch (const FileError&) {
        return false;
    }
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return false;
    if (size.width() > thumbnailSide || size.height() > thumbnailSide)
        reader.setScaledSize(size.scaled(thumbnailSide, thumbnailSide, Qt::KeepAspectRatio));
    return !reader.read().isNull();
}

} // namespace

void verifyPortraits(const std::filesystem::path& folder, const ContentCatalog& catalog,
    const std::vector<ContentManifest::File>& files)
{
    for (const ContentManifest::File& file : requiredFiles(folder, catalog, files)) {
        if (file.path.ends_with("/portrait.png") && !decodes(folder / file.path))
            throw ContentError::damaged();
    }
}

} // namespace pellowmar
