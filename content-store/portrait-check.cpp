#include "content-store/portrait-check.h"

#include "content-store/content-error.h"
#include "content/content-catalog-loading.h"

#include <QImage>
#include <QImageReader>
#include <QString>

namespace pellowmar {

namespace {

constexpr int thumbnailSide = 320;

bool decodes(const std::filesystem::path& file)
{
    QImageReader reader(QString::fromStdString(file.string()));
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
