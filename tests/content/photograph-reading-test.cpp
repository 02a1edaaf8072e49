// Sound photographs as cameras and editors write them (tests/content/
// photographs.h) pass every check a scene picture or a portrait of the web
// site meets, and every reading of them shows what the platform's own
// scaled read of the file shows, pixel for pixel, their EXIF, XMP and
// colour profile left out as they are.
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "tests/content/picture-comparison.h"
#include "tests/content/photographs.h"
#include "tests/support/temp-dir.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

constexpr auto scene = ContentPictureKind::scenePicture;
constexpr auto site = ContentPictureKind::sitePortrait;

// The platform's reading of the whole file, scaled while it decodes to
// `size`, as its own readers ask for it.
QImage platformScaledRead(const fs::path& file, QSize size)
{
    QImageReader reader(QString::fromStdString(file.string()), "jpeg");
    reader.setScaledSize(size);
    return reader.read();
}

void expectPlatformsOwn(const QImage& ours, const fs::path& file)
{
    ASSERT_FALSE(ours.isNull());
    const QImage platform = platformScaledRead(file, ours.size());
    ASSERT_EQ(platform.size(), ours.size());
    EXPECT_EQ(test::differenceOf(ours, platform).largest, 0);
}

class PhotographReading : public testing::TestWithParam<test::NamedPhotograph> { };

TEST_P(PhotographReading, EveryReadingShowsWhatThePlatformsScaledReadShows)
{
    const std::string& bytes = test::soundPhotograph(GetParam());
    test::TempDir dir;
    const fs::path file = dir.write("photograph.jpg", bytes);
    const QSize declared(GetParam().shape.width, GetParam().shape.height);

    // The install check's reading.
    const std::optional<PictureHeader> header = budgetedPictureFileHeader(file, scene);
    ASSERT_TRUE(header);
    EXPECT_EQ(QSize(int(header->width), int(header->height)), declared);

    // A scene's background, which the widgets' tiles and the detection's
    // references are drawn from.
    const QImage thumbnail = readPictureThumbnail(file, scene, 768);
    EXPECT_EQ(thumbnail.size(), test::thumbnailSize(declared.width(), declared.height(), 768));
    expectPlatformsOwn(thumbnail, file);

    // A portrait of the web site on its card, where the file is within a
    // site portrait's limit, from its downloaded bytes.
    if (bytes.size() <= maxSitePortraitBytes)
        expectPlatformsOwn(decodePictureToFit(QByteArray::fromStdString(bytes), site, QSize(472, 176)), file);
}

INSTANTIATE_TEST_SUITE_P(Sound, PhotographReading, testing::ValuesIn(test::soundPhotographs()),
    [](const testing::TestParamInfo<test::NamedPhotograph>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
