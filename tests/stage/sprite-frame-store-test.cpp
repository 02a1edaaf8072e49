#include "stage/sprite-frame-store.h"

#include "stage/decoded-sprite-frames.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"

#include "base/async-cancellation.h"
#include "base/file.h"
#include "base/work-cancellation.h"
#include "png-builder.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>

namespace pellowmar {
namespace {

using test::RgbaPixels;

constexpr std::size_t MiB = 1024 * 1024;

RgbaPixels blank(std::uint32_t width, std::uint32_t height)
{
    return {width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0)};
}

void fill(RgbaPixels& pixels, const SpriteRect& r, std::uint32_t seed)
{
    std::mt19937 random(seed);
    for (std::int64_t y = r.y; y < r.y + r.h; ++y)
        for (std::int64_t x = r.x; x < r.x + r.w; ++x)
            for (int c = 0; c < 4; ++c)
                pixels.pixel(std::uint32_t(x), std::uint32_t(y))[c] = std::uint8_t(random() | 1);
}

void paint(RgbaPixels& pixels, const SpriteRect& r, std::array<std::uint8_t, 4> colour)
{
    for (std::int64_t y = r.y; y < r.y + r.h; ++y)
        for (std::int64_t x = r.x; x < r.x + r.w; ++x)
            std::memcpy(pixels.pixel(std::uint32_t(x), std::uint32_t(y)), colour.data(), 4);
}

SpriteSheetInfo infoOf(const RgbaPixels& pixels, QImage::Format format = QImage::Format_ARGB32)
{
    return {pixels.width, pixels.height, format};
}

// The frame image must be exactly the sheet's bytes under its rectangle.
void expectFrame(const QImage& image, const RgbaPixels& sheet, const SpriteRect& r)
{
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), r.w);
    ASSERT_EQ(image.height(), r.h);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888);
    for (std::int64_t y = 0; y < r.h; ++y) {
        const auto* expected = sheet.bytes.data() + (std::size_t(r.y + y) * sheet.width + std::size_t(r.x)) * 4;
        ASSERT_EQ(0, std::memcmp(image.constScanLine(int(y)), expected, std::size_t(r.w) * 4)) << "row " << y;
    }
}

std::vector<bool> compressedBands(const SpriteFrameStore& store, const SpriteFrameStore::Cell& cell)
{
    std::vector<bool> result;
    for (std::int64_t b = cell.firstBand; b < cell.firstBand + cell.bandCount; ++b)
        result.push_back(store.bands()[std::size_t(b)].compressed);
    return result;
}

std::vector<SpriteRect> bandBoxes(const SpriteFrameStore& store, const SpriteFrameStore::Cell& cell)
{
    std::vector<SpriteRect> result;
    for (std::int64_t b = cell.firstBand; b < cell.firstBand + cell.bandCount; ++b)
        result.push_back(store.bands()[std::size_t(b)].box);
    return result;
}

class SpriteFrameStoreTest : public testing::Test {
protected:
    std::filesystem::path writeSheet(const RgbaPixels& pixels, const std::string& name = "sheet.png")
    {
        return dir.write(name, test::buildPng(pixels, {{1, 4}}));
    }
    test::TempDir dir;
};

// Frames keep only the box of their non-empty pixels (a pixel is empty only
// when all four bytes are 0), compressed when that is smaller, and rebuild to
// the exact bytes of the sheet.
TEST_F(SpriteFrameStoreTest, cellsKeepTheInkBoxAndRebuildTheExactFrame)
{
    RgbaPixels sheet = blank(48, 24);
    const SpriteRect empty {0, 0, 8, 8};
    const SpriteRect clearInk {8, 0, 8, 8};
    const SpriteRect noise {16, 0, 16, 16};
    const SpriteRect solid {0, 8, 16, 16};
    const SpriteRect edge {32, 0, 16, 24}; // ends on the sheet's right and bottom edges
    sheet.pixel(10, 3)[0] = 9; // alpha 0 with colour counts as ink
    sheet.pixel(13, 6)[2] = 1;
    fill(sheet, noise, 1);
    paint(sheet, solid, {200, 100, 50, 255});
    fill(sheet, {40, 23, 1, 1}, 2);
    const auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), {empty, clearInk, noise, solid, edge});

    const auto cell = [&](const SpriteRect& r) { return store->cells()[std::size_t(store->indices().at(r))]; };
    struct Expected {
        SpriteRect rect;
        SpriteRect box;
        std::vector<bool> bands; // whether each stored band is compressed
    };
    for (const Expected& e : {Expected {empty, {0, 0, 1, 1}, {}}, Expected {clearInk, {2, 3, 4, 4}, {true}},
             Expected {noise, {0, 0, 16, 16}, {false}}, Expected {solid, {0, 0, 16, 16}, {true}},
             Expected {edge, {8, 23, 1, 1}, {false}}}) {
        SCOPED_TRACE(testing::Message() << "frame at " << e.rect.x << "," << e.rect.y);
        EXPECT_EQ(cell(e.rect).box, e.box);
        EXPECT_EQ(compressedBands(*store, cell(e.rect)), e.bands);
        expectFrame(store->image(store->indices().at(e.rect)), sheet, e.rect);
    }
    EXPECT_LT(store->storedBytes(), std::size_t(16 * 16 * 4 + 200));
    EXPECT_EQ(store->scratchSize(), std::size_t(16 * 16 * 4));
}

// Streaming a sheet stops at its next rows once the job that reads it is
// cancelled: a sheet within its budget takes seconds, and nobody waits for it
// any more.
TEST_F(SpriteFrameStoreTest, aCancelledJobStopsStreamingTheSheet)
{
    RgbaPixels sheet = blank(8, 64);
    const SpriteRect frame {0, 0, 8, 64};
    fill(sheet, frame, 7);
    const auto path = writeSheet(sheet);
    CancellationSource running;
    {
        const WorkCancellationScope job(running.token());
        EXPECT_EQ(SpriteFrameStore::create(path, infoOf(sheet), {frame})->cells().size(), 1u);
    }
    CancellationSource cancelled;
    cancelled.cancel();
    const WorkCancellationScope job(cancelled.token());
    EXPECT_THROW(SpriteFrameStore::create(path, infoOf(sheet), {frame}), CancelledError);
}

// Cells are packed in the order their last rows arrive, ties in sorted order,
// whatever the order and repetition of the rectangles given.
TEST_F(SpriteFrameStoreTest, rectanglesInAnyOrderGiveTheSameCells)
{
    RgbaPixels sheet = blank(16, 8);
    const SpriteRect tall {0, 0, 4, 8}, right {8, 0, 4, 2}, left {4, 0, 4, 2}, low {4, 4, 8, 3};
    for (const auto& r : {tall, right, left, low})
        fill(sheet, r, std::uint32_t(r.x + r.y));
    const auto path = writeSheet(sheet);
    std::vector<SpriteRect> rects {tall, right, left, low, right, tall};
    const auto first = SpriteFrameStore::create(path, infoOf(sheet), rects);

    std::vector<SpriteRect> order;
    for (const auto& c : first->cells())
        order.push_back(c.rect);
    EXPECT_EQ(order, (std::vector<SpriteRect> {left, right, low, tall}));

    std::reverse(rects.begin(), rects.end());
    const auto second = SpriteFrameStore::create(path, infoOf(sheet), rects);
    EXPECT_EQ(second->indices(), first->indices());
    ASSERT_EQ(second->cells().size(), first->cells().size());
    for (std::size_t i = 0; i < first->cells().size(); ++i) {
        EXPECT_EQ(second->cells()[i].box, first->cells()[i].box);
        EXPECT_EQ(bandBoxes(*second, second->cells()[i]), bandBoxes(*first, first->cells()[i]));
    }
    EXPECT_EQ(second->storedBytes(), first->storedBytes());
}

// A frame taller than a band is cut band by band as its rows arrive: each band
// keeps the box of its own ink, a band without ink stores nothing, and the
// frame still rebuilds to the exact bytes of the sheet.
TEST_F(SpriteFrameStoreTest, tallFramesAreStoredBandByBand)
{
    constexpr std::uint32_t width = 2048;
    ASSERT_EQ(SpriteFrameStore::bandBytes / (width * 4), 32u) << "bands of rows 0-31, 32-63, 64-95, 96-99";
    RgbaPixels sheet = blank(width, 100);
    fill(sheet, {100, 5, 41, 6}, 1);
    paint(sheet, {1000, 70, 11, 30}, {10, 20, 30, 40}); // across the last two bands
    paint(sheet, {0, 99, 1, 1}, {0, 0, 0, 1});          // only alpha, far left on the last row
    const SpriteRect frame {0, 0, width, 100};
    const auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), {frame});
    ASSERT_EQ(store->cells().size(), 1u);
    const auto& cell = store->cells()[0];
    EXPECT_EQ(cell.box, (SpriteRect {0, 5, 1011, 95}));
    EXPECT_EQ(bandBoxes(*store, cell),
        (std::vector<SpriteRect> {{100, 5, 41, 6}, {1000, 70, 11, 26}, {0, 96, 1011, 4}}));
    expectFrame(store->image(0), sheet, frame);
    EXPECT_LT(store->storedBytes(), std::size_t(41 * 6 * 4 + 2000));
}

// A rebuilt frame is cached: asking again returns the same pixels without a
// rebuild, until the store ends; images handed out keep drawing after that.
TEST_F(SpriteFrameStoreTest, framesAreCachedPerStoreAndOutliveTheirStore)
{
    RgbaPixels sheet = blank(16, 16);
    const SpriteRect r {0, 0, 16, 16};
    fill(sheet, r, 5);
    auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), {r, r});
    ASSERT_EQ(store->cells().size(), 1u);
    const QImage first = store->image(0);
    const QImage again = store->image(0);
    EXPECT_EQ(first.constBits(), again.constBits());
    const DecodedSpriteFrames::Key key {store->identity(), 0};
    EXPECT_TRUE(DecodedSpriteFrames::shared().image(key));

    store.reset();
    EXPECT_FALSE(DecodedSpriteFrames::shared().image(key));
    expectFrame(first, sheet, r);
}

TEST_F(SpriteFrameStoreTest, aFrameAboveTheCacheBudgetIsRebuiltAtEveryRequest)
{
    RgbaPixels sheet = blank(1500, 1500);
    paint(sheet, {0, 0, 1500, 1500}, {1, 2, 3, 4});
    auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), {{0, 0, 1500, 1500}});
    const std::size_t before = DecodedSpriteFrames::shared().bytes();
    const QImage first = store->image(0);
    const QImage second = store->image(0);
    EXPECT_NE(first.constBits(), second.constBits());
    EXPECT_FALSE(DecodedSpriteFrames::shared().image({store->identity(), 0}));
    EXPECT_EQ(DecodedSpriteFrames::shared().bytes(), before);
    expectFrame(second, sheet, {0, 0, 1500, 1500});
}

// A cell that does not exist gives no image and the store keeps working.
TEST_F(SpriteFrameStoreTest, aCellOutsideTheStoreGivesNoImage)
{
    RgbaPixels sheet = blank(4, 4);
    fill(sheet, {0, 0, 4, 4}, 8);
    auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), {{0, 0, 4, 4}});
    EXPECT_TRUE(store->image(-1).isNull());
    EXPECT_TRUE(store->image(1).isNull());
    expectFrame(store->image(0), sheet, {0, 0, 4, 4});
}

TEST_F(SpriteFrameStoreTest, rectanglesTheRowsCannotCompleteFailTheStore)
{
    RgbaPixels sheet = blank(8, 8);
    fill(sheet, {0, 0, 8, 8}, 3);
    const auto path = writeSheet(sheet);
    for (const SpriteRect& r : {SpriteRect {4, 0, 5, 2}, SpriteRect {0, 6, 2, 3}, SpriteRect {-1, 0, 2, 2},
             SpriteRect {0, 0, 0, 2}}) {
        try {
            SpriteFrameStore::create(path, infoOf(sheet), {{0, 0, 2, 2}, r});
            ADD_FAILURE() << "accepted " << r.x << "," << r.y << "," << r.w << "," << r.h;
        } catch (const SpriteLoadError& error) {
            EXPECT_EQ(error.message(), "帧矩形未完整解码");
        }
    }
}

TEST_F(SpriteFrameStoreTest, decoderErrorsPassUnchanged)
{
    RgbaPixels sheet = blank(8, 8);
    std::string file = test::buildPng(sheet);
    file[file.size() - 20] ^= 1; // inside the image data's CRC or the data
    const auto path = dir.write("damaged.png", file);
    try {
        SpriteFrameStore::create(path, infoOf(sheet), {{0, 0, 8, 8}});
        FAIL();
    } catch (const SpritePNGError& error) {
        EXPECT_EQ(error.kind(), SpritePNGError::Kind::invalid);
    }
}

// Only sheets of 8-bit straight-alpha RGBA pack; any other format is refused
// before the file is opened, so a missing file is not even noticed.
TEST_F(SpriteFrameStoreTest, otherPixelFormatsAreRefusedBeforeReading)
{
    const auto missing = dir / "absent.png";
    for (QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBA8888_Premultiplied,
             QImage::Format_RGBA64, QImage::Format_Grayscale8, QImage::Format_Indexed8, QImage::Format_RGB32}) {
        try {
            SpriteFrameStore::create(missing, {4, 4, format}, {{0, 0, 4, 4}});
            ADD_FAILURE() << "format " << format;
        } catch (const SpritePNGError& error) {
            EXPECT_EQ(error.kind(), SpritePNGError::Kind::unsupported);
        }
    }
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGBA8888})
        EXPECT_THROW(SpriteFrameStore::create(missing, {4, 4, format}, {{0, 0, 4, 4}}), FileError);
}

// Many threads drawing frames of one store at once: each frame is rebuilt
// under the store's lock into the one scratch buffer and comes out whole.
TEST_F(SpriteFrameStoreTest, framesRebuildCorrectlyFromManyThreads)
{
    RgbaPixels sheet = blank(256, 64);
    std::vector<SpriteRect> rects;
    for (int i = 0; i < 16; ++i) {
        const SpriteRect r {i * 16, (i % 4) * 16, 16, 16};
        fill(sheet, {r.x + 2, r.y + 1, 10, 12}, std::uint32_t(i));
        rects.push_back(r);
    }
    auto store = SpriteFrameStore::create(writeSheet(sheet), infoOf(sheet), rects);
    std::atomic<int> wrong {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t);
            for (int n = 0; n < 300; ++n) {
                const SpriteRect& r = rects[random() % rects.size()];
                const QImage image = store->image(store->indices().at(r));
                for (std::int64_t y = 0; y < r.h; ++y)
                    if (std::memcmp(image.constScanLine(int(y)),
                            sheet.bytes.data() + (std::size_t(r.y + y) * sheet.width + std::size_t(r.x)) * 4,
                            std::size_t(r.w) * 4)
                        != 0)
                        ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// --- The stored bytes --------------------------------------------------------

TEST(SpriteCellBytesTest, piecesStayWholeInsideOneSlab)
{
    SpriteCellBytes bytes;
    const std::size_t piece = 400 * 1024;
    std::vector<std::uint8_t> a(piece, 1), b(piece, 2), c(piece, 3);
    EXPECT_EQ(bytes.append(a.data(), piece), 0);
    EXPECT_EQ(bytes.append(b.data(), piece), std::int64_t(piece));
    // The third does not fit the first slab's rest; it starts the second.
    const std::int64_t third = bytes.append(c.data(), piece);
    EXPECT_EQ(third, std::int64_t(SpriteCellBytes::slabSize));
    bytes.finish();
    EXPECT_EQ(bytes.size(), 3 * piece);
    ASSERT_NE(bytes.piece(third, std::int64_t(piece)), nullptr);
    EXPECT_EQ(bytes.piece(third, std::int64_t(piece))[piece - 1], 3);
    EXPECT_EQ(bytes.piece(std::int64_t(piece), std::int64_t(piece))[0], 2);
    EXPECT_EQ(bytes.piece(third, std::int64_t(piece) + 1), nullptr) << "past what was stored";
    EXPECT_EQ(bytes.piece(2 * std::int64_t(piece), 1), nullptr) << "in the first slab's unused tail";
    EXPECT_EQ(bytes.piece(-1, 1), nullptr);

    // After finishing, a piece goes into a new slab rather than past the end.
    const std::uint8_t one = 9;
    EXPECT_EQ(bytes.append(&one, 1), std::int64_t(2 * SpriteCellBytes::slabSize));
    EXPECT_EQ(*bytes.piece(2 * std::int64_t(SpriteCellBytes::slabSize), 1), 9);
}

// --- The decoded-frame cache ------------------------------------------------

QImage imageOfCost(std::size_t bytes)
{
    QImage image(1024, int(bytes / 4096), QImage::Format_RGBA8888);
    image.fill(0);
    return image;
}

TEST(DecodedSpriteFramesTest, theLeastRecentlyUsedImageLeavesFirst)
{
    DecodedSpriteFrames cache;
    const Uuid store = Uuid::random();
    const DecodedSpriteFrames::Key a {store, 0}, b {store, 1}, c {store, 2};
    cache.insert(imageOfCost(3 * MiB), a);
    cache.insert(imageOfCost(3 * MiB), b);
    ASSERT_TRUE(cache.image(a)); // a becomes the most recently used
    cache.insert(imageOfCost(3 * MiB), c);
    EXPECT_TRUE(cache.image(a));
    EXPECT_FALSE(cache.image(b));
    EXPECT_TRUE(cache.image(c));
    EXPECT_EQ(cache.bytes(), 6 * MiB);
}

TEST(DecodedSpriteFramesTest, oversizedImagesAreNotKeptAndReplacementsCountOnce)
{
    DecodedSpriteFrames cache;
    const Uuid store = Uuid::random();
    cache.insert(imageOfCost(2 * MiB), {store, 0});
    cache.insert(imageOfCost(2 * MiB), {store, 0});
    EXPECT_EQ(cache.bytes(), 2 * MiB);
    cache.insert(imageOfCost(8 * MiB + 4096), {store, 1});
    EXPECT_FALSE(cache.image({store, 1}));
    EXPECT_EQ(cache.bytes(), 2 * MiB);
    cache.insert(imageOfCost(8 * MiB), {store, 2}); // exactly the budget fits, alone
    EXPECT_TRUE(cache.image({store, 2}));
    EXPECT_FALSE(cache.image({store, 0}));
    EXPECT_EQ(cache.bytes(), 8 * MiB);
}

TEST(DecodedSpriteFramesTest, removingAStoreLeavesTheOthers)
{
    DecodedSpriteFrames cache;
    const Uuid one = Uuid::random(), two = Uuid::random();
    cache.insert(imageOfCost(MiB), {one, 0});
    cache.insert(imageOfCost(MiB), {two, 0});
    cache.insert(imageOfCost(MiB), {one, 1});
    cache.removeAll(one);
    EXPECT_FALSE(cache.image({one, 0}));
    EXPECT_FALSE(cache.image({one, 1}));
    EXPECT_TRUE(cache.image({two, 0}));
    EXPECT_EQ(cache.bytes(), MiB);
}

// --- The pixel pool ------------------------------------------------------------

TEST(SpritePixelPoolTest, buffersComeBackBySizeUpToTheIdleLimit)
{
    auto pool = SpritePixelPool::create();
    std::uint8_t* first = nullptr;
    {
        auto lease = pool->lease(4096);
        first = lease->pointer();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % 64, 0u);
    }
    EXPECT_EQ(pool->idleBytes(), 4096u);
    EXPECT_EQ(pool->lease(4096)->pointer(), first); // the same size reuses the idle buffer
    {
        auto other = pool->lease(8192); // another size does not
        EXPECT_NE(other->pointer(), first);
    }
    EXPECT_EQ(pool->idleBytes(), 4096u + 8192u);

    auto big = SpritePixelPool::create();
    {
        auto a = big->lease(MiB), b = big->lease(MiB), c = big->lease(MiB);
    }
    EXPECT_EQ(big->idleBytes(), 2 * MiB);
}

TEST(SpritePixelPoolTest, aLeaseKeepsItsPoolAlive)
{
    auto pool = SpritePixelPool::create();
    std::weak_ptr<SpritePixelPool> watch = pool;
    auto lease = pool->lease(64);
    pool.reset();
    EXPECT_FALSE(watch.expired());
    lease.reset();
    EXPECT_TRUE(watch.expired());
}

} // namespace
} // namespace pellowmar
