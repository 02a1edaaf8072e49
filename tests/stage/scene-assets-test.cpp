#include "stage/scene-assets.h"

#include "content/content-file-limits.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace pellowmar {
namespace {

constexpr std::size_t MiB = 1024 * 1024;

WorldScene scene(std::int64_t id, std::string file)
{
    WorldScene s;
    s.id = id;
    s.key = "walker/scene-" + std::to_string(id);
    s.performer = "walker";
    s.file = std::move(file);
    return s;
}

void writePicture(const test::TempDir& dir, const std::string& name, int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    std::filesystem::create_directories((dir / "Design" / name).parent_path());
    ASSERT_TRUE(image.save(QString::fromStdString((dir / "Design" / name).string()), "PNG"));
}

// A 768 x 768 background at 3,072 bytes per row.
QImage background768()
{
    QImage image(768, 768, QImage::Format_ARGB32);
    image.fill(0);
    return image;
}

TEST(SceneAssetsTest, backgroundsAreThumbnailsMadeOnceFromTheCatalogsScenes)
{
    test::TempDir dir;
    writePicture(dir, "wide.png", 2000, 1000, qRgb(10, 20, 30));
    writePicture(dir, "small.png", 300, 200, qRgb(1, 2, 3));
    writePicture(dir, "tall.png", 500, 1600, qRgb(4, 5, 6));
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "wide.png")};
    catalog.storyScenes = {scene(2, "small.png"), scene(1, "small.png")}; // the first list wins
    catalog.performerScenes = {scene(3, "tall.png"), scene(4, "absent.png"), scene(5, "../outside.png")};
    writePicture(dir, "../outside.png", 10, 10, qRgb(0, 0, 0));
    const SceneAssets assets(catalog, dir.path());

    struct Case {
        std::int64_t scene;
        QSize size;
    };
    for (const Case& c : {Case {1, {768, 384}}, Case {2, {300, 200}}, Case {3, {240, 768}}, Case {4, {}},
             Case {5, {}}, Case {99, {}}}) {
        SCOPED_TRACE(c.scene);
        const QImage image = assets.background(c.scene);
        EXPECT_EQ(image.isNull() ? QSize() : image.size(), c.size);
        EXPECT_EQ(assets.images().image(SceneAssets::backgroundKey(c.scene)).isNull(), !c.size.isValid());
    }
    EXPECT_EQ(QColor(assets.background(1).pixel(100, 100)), QColor(10, 20, 30));

    // The second answer comes from the cache: the picture is not read again.
    std::filesystem::remove(dir / "Design/wide.png");
    EXPECT_EQ(assets.background(1).size(), QSize(768, 384));
}

// A scene picture is read as every content file is. A FIFO, a device, a
// folder or a picture grown beyond the picture limit (its own bytes, then
// zeros) in its place is a picture that cannot be read: no background, nothing
// kept, and nobody waits on it.
TEST(SceneAssetsTest, aPictureThatIsNoRegularFileOrBeyondItsLimitGivesNoBackground)
{
    test::TempDir dir;
    writePicture(dir, "plain.png", 40, 30, qRgb(1, 2, 3));
    writePicture(dir, "grown.png", 40, 30, qRgb(1, 2, 3));
    std::filesystem::resize_file(dir / "Design/grown.png", maxPictureBytes + 1);
    const test::FifoTrap fifo(dir / "Design/fifo.png");
    std::filesystem::create_symlink("/dev/zero", dir / "Design/device.png");
    std::filesystem::create_directories(dir / "Design/folder.png");
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "plain.png"), scene(2, "grown.png"), scene(3, "fifo.png"), scene(4, "device.png"),
        scene(5, "folder.png")};
    const SceneAssets assets(catalog, dir.path());

    EXPECT_EQ(assets.background(1).size(), QSize(40, 30));
    for (const std::int64_t id : {2, 3, 4, 5}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(assets.background(id).isNull());
        EXPECT_TRUE(assets.uncachedBackground(id).isNull());
        EXPECT_TRUE(assets.images().image(SceneAssets::backgroundKey(id)).isNull());
    }
    EXPECT_FALSE(fifo.heldAReader());
}

// A scene picture is judged by the size it declares before anything is
// decoded: beyond a scene picture's budget it gives no background, however
// small its file. A JPEG within the budget is read, scaled while decoding.
TEST(SceneAssetsTest, aPictureDeclaringMoreThanItsBudgetGivesNoBackground)
{
    test::TempDir dir;
    dir.write("Design/zeros.png", test::zeroPng(120000, 120000));
    dir.write("Design/bomb.jpg", test::emptyJpeg({30000, 30000}));
    dir.write("Design/row-beyond.png", test::zeroPng(4096, 4097));
    dir.write("Design/within.jpg", test::emptyJpeg({4096, 2048}));
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "zeros.png"), scene(2, "bomb.jpg"), scene(3, "row-beyond.png"), scene(4, "within.jpg")};
    const SceneAssets assets(catalog, dir.path());
    for (const std::int64_t id : {1, 2, 3}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(assets.background(id).isNull());
        EXPECT_TRUE(assets.uncachedBackground(id).isNull());
    }
    EXPECT_EQ(assets.background(4).size(), QSize(768, 384));
}

TEST(SceneAssetsTest, threadsAskingForOneSceneAtOnceShareOneBackground)
{
    test::TempDir dir;
    writePicture(dir, "large.png", 1600, 1600, qRgb(40, 50, 60));
    ContentCatalog catalog;
    catalog.scenes = {scene(1, "large.png"), scene(2, "absent.png")};
    const SceneAssets assets(catalog, dir.path());

    struct Case {
        std::int64_t scene;
        bool shown;
    };
    for (const Case& c : {Case {1, true}, Case {2, false}}) {
        SCOPED_TRACE(c.scene);
        std::array<QImage, 4> answers;
        std::vector<std::thread> threads;
        for (QImage& answer : answers)
            threads.emplace_back([&assets, &answer, &c] { answer = assets.background(c.scene); });
        for (std::thread& thread : threads)
            thread.join();
        for (const QImage& answer : answers) {
            EXPECT_EQ(answer.isNull(), !c.shown);
            EXPECT_EQ(answer.cacheKey(), answers[0].cacheKey());
        }
    }
    EXPECT_EQ(assets.images().bytes(), 768u * 768u * 4u);
}

TEST(SceneAssetsTest, keysNameTheSceneAndSlot)
{
    EXPECT_EQ(SceneAssets::backgroundKey(12), "background:12");
    EXPECT_EQ(SceneAssets::tileKey(12, 3), "tile:12:3");
}

TEST(SceneAssetsTest, containerColourIsTheWidgetsOwn)
{
    const QColor& colour = widgetContainerColor();
    EXPECT_EQ(colour.spec(), QColor::Rgb);
    EXPECT_NEAR(colour.redF(), 0.95, 1e-4);
    EXPECT_NEAR(colour.greenF(), 0.93, 1e-4);
    EXPECT_NEAR(colour.blueF(), 0.96, 1e-4);
    EXPECT_EQ(colour.alphaF(), 1.0);
}

// 768 x 768 backgrounds cost 2,359,296 bytes: fourteen fit in 32 MiB, and a
// fifteenth evicts the least recently used.
TEST(SceneImageCacheTest, fourteenBackgroundsFitAndTheFifteenthEvictsTheOldest)
{
    SceneImageCache cache;
    const QImage image = background768();
    ASSERT_EQ(SceneImageCache::cost(image), 2359296u);
    for (int i = 0; i < 14; ++i)
        cache.insert(image, SceneAssets::backgroundKey(i), i);
    EXPECT_EQ(cache.bytes(), 14 * 2359296u);
    EXPECT_FALSE(cache.image("background:0").isNull()); // now the most recently used
    cache.insert(image, "background:14", 14);
    EXPECT_FALSE(cache.image("background:0").isNull());
    EXPECT_TRUE(cache.image("background:1").isNull());
    EXPECT_EQ(cache.bytes(), 14 * 2359296u);
}

TEST(SceneImageCacheTest, replacingAKeyCountsItOnceAndOversizedImagesEmptyIt)
{
    SceneImageCache cache;
    cache.insert(background768(), "tile:1:0", 1);
    cache.insert(background768(), "tile:1:0", 1);
    EXPECT_EQ(cache.bytes(), 2359296u);

    QImage huge(4096, 2049, QImage::Format_ARGB32); // just above 32 MiB
    cache.insert(huge, "tile:1:0", 1);
    EXPECT_TRUE(cache.image("tile:1:0").isNull());
    EXPECT_EQ(cache.bytes(), 0u);
}

TEST(SceneImageCacheTest, insertingIfAbsentKeepsTheFirstImageForEveryone)
{
    SceneImageCache cache;
    const QImage first = background768();
    EXPECT_EQ(cache.insertIfAbsent(first, "background:1", 1).cacheKey(), first.cacheKey());
    // A second copy made meanwhile gives way to the kept one.
    const QImage second = background768();
    EXPECT_EQ(cache.insertIfAbsent(second, "background:1", 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.image("background:1").cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.bytes(), 2359296u);

    // Too large to keep: the caller still gets its image, and nothing is kept.
    const QImage huge(4096, 2049, QImage::Format_ARGB32);
    EXPECT_EQ(cache.insertIfAbsent(huge, "tile:1:0", 1).cacheKey(), huge.cacheKey());
    EXPECT_TRUE(cache.image("tile:1:0").isNull());
}

TEST(SceneImageCacheTest, keepingScenesDropsTheOthersAndKeepsTheOrder)
{
    SceneImageCache cache(3 * 2359296);
    cache.insert(background768(), "background:1", 1);
    cache.insert(background768(), "tile:2:0", 2);
    cache.insert(background768(), "background:3", 3);
    cache.keepOnlyScenes({1, 3});
    EXPECT_EQ(cache.bytes(), 2 * 2359296u);
    EXPECT_TRUE(cache.image("tile:2:0").isNull());
    // background:1 is still the least recently used: it leaves first.
    cache.insert(background768(), "background:4", 4);
    cache.insert(background768(), "background:5", 5);
    EXPECT_TRUE(cache.image("background:1").isNull());
    EXPECT_FALSE(cache.image("background:3").isNull());
}

} // namespace
} // namespace pellowmar
