/*
 * Tests reading a slot back from pixels. It covers strict and lenient decoding of synthetic strips
 * in a luminance buffer, and cropping a host window to the tile by an inset given in points. A
 * round trip draws every slot over every picture and reads it back from simulated host windows.
 * Finally, it checks confirmation of a tile against reference signatures, which requires a
 * similarity at the threshold or above. The synthetic strips stand apart from the renderer, which
 * lets the decode rules be probed with codes and contrasts the renderer never produces.
 */
#include "detection/tile-reading.h"

#include "detection-test-support.h"
#include "stage/scene-assets.h"
#include "detection/slot-tile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace pellowmar {
namespace {

    using ::testing::IsEmpty;

    // --- decoding synthetic strips ----------------------------------------

    enum class Layout { upright, mirrored };

    // A luminance buffer holding a strip with the given bits, each cell at the
    // given contrast (upper minus lower half for a 1 bit, the reverse for 0).
    TileLuminance syntheticStrip(const std::array<int, 16>& bits, const std::array<double, 16>& contrasts, Layout layout)
    {
        // Each cell covers columns 386 + 6i to 391 + 6i and rows 472 to 485. Rows up to 478 form
        // the upper half and are set to 128 + half, and the lower half gets 128 - half. So upper
        // minus lower equals the contrast for a 1 bit and its negative for a 0 bit. In the
        // mirrored layout each row r is written at 511 - r, which flips the strip vertically.
        // Everything outside the strip keeps the buffer's default value.
        TileLuminance lum;
        for (int i = 0; i < 16; ++i) {
            const double half = contrasts[i] / 2 * (bits[i] ? 1 : -1);
            for (int column = 386 + 6 * i; column < 392 + 6 * i; ++column) {
                for (int r = 472; r <= 485; ++r) {
                    const int row = layout == Layout::upright ? r : 511 - r;
                    lum.at(row, column) = static_cast<float>(r <= 478 ? 128 + half : 128 - half);
                }
            }
        }
        return lum;
    }

    std::array<double, 16> evenly(double contrast)
    {
        std::array<double, 16> c {};
        c.fill(contrast);
        return c;
    }

    std::array<int, 16> bitsFor(int slot) { return slotCodeBits(slot); }

    TEST(SlotDecoding, StrictDecodeTable)
    {
        // Writes chosen bits straight into the slot and complement fields and keeps the marks of
        // slot 0. This produces codes with valid marks but slot values or complements the renderer
        // never draws.
        auto withSlotBits = [](int low, int high) {
            // Slot bits and complement bits set directly, for codes the renderer never draws.
            std::array<int, 16> bits = slotCodeBits(0);
            for (int k = 0; k < 4; ++k) {
                bits[8 + k] = (low >> k) & 1;
                bits[12 + k] = (high >> k) & 1;
            }
            return bits;
        };
        // Both marginal cells have contrasts between 8 and 10.
        auto twoMarginal = evenly(40);
        twoMarginal[2] = 9;
        twoMarginal[11] = 9.9;
        auto oneMarginal = evenly(40);
        // A single cell at exactly 8 still counts as marginal and is accepted.
        oneMarginal[11] = 8;
        auto oneTooWeak = evenly(40);
        // A contrast of 7.9 falls below 8, which rejects the strip.
        oneTooWeak[5] = 7.9;
        auto wrongMark = bitsFor(3);
        // Bit 1 is a mark bit and bit 6 is a fixed bit, so clearing either one breaks the marks.
        wrongMark[1] = 0;
        auto wrongFixed = bitsFor(3);
        wrongFixed[6] = 0;

        const struct {
            const char* name;
            std::array<int, 16> bits;
            std::array<double, 16> contrasts;
            Layout layout;
            std::optional<int> slot;
        } cases[] = {
            {"slot 0 upright", bitsFor(0), evenly(40), Layout::upright, 0},
            {"slot 8 upright", bitsFor(8), evenly(12), Layout::upright, 8},
            {"slot 5 mirrored", bitsFor(5), evenly(40), Layout::mirrored, 5},
            {"one cell between 8 and 10", bitsFor(4), oneMarginal, Layout::upright, 4},
            {"two cells between 8 and 10", bitsFor(4), twoMarginal, Layout::upright, std::nullopt},
            {"a cell below 8", bitsFor(4), oneTooWeak, Layout::upright, std::nullopt},
            {"no strip", bitsFor(4), evenly(0), Layout::upright, std::nullopt},
            {"first mark wrong", wrongMark, evenly(40), Layout::upright, std::nullopt},
            {"second mark wrong", wrongFixed, evenly(40), Layout::upright, std::nullopt},
            {"a slot bit equal to its complement", withSlotBits(0b0011, 0b1101), evenly(40), Layout::upright, std::nullopt},
            {"slot 9", withSlotBits(9, 6), evenly(40), Layout::upright, std::nullopt},
            {"slot 15", withSlotBits(15, 0), evenly(40), Layout::mirrored, std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(decodeSlotCode(syntheticStrip(c.bits, c.contrasts, c.layout)), c.slot) << c.name;
    }

    TEST(SlotDecoding, LenientDecodeTable)
    {
        auto equalComplement = bitsFor(2);
        // This makes slot bit 0 equal its complement while every other cell stays valid.
        equalComplement[12] = equalComplement[8];
        const struct {
            const char* name;
            std::array<int, 16> bits;
            // With the same contrast c in every cell, luminance spans 128 - c/2 to 128 + c/2, a
            // spread of c. The lenient reader accepts a spread of 66 but not 65.
            double contrast;
            Layout layout;
            std::optional<int> slot;
        } cases[] = {
            {"upright", bitsFor(7), 140, Layout::upright, 7},
            {"mirrored", bitsFor(1), 140, Layout::mirrored, 1},
            {"spread of exactly 65", bitsFor(7), 65, Layout::upright, std::nullopt},
            {"spread just above 65", bitsFor(7), 66, Layout::upright, 7},
            {"slot bit equals its complement", equalComplement, 140, Layout::upright, std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(decodeSlotCodeLeniently(syntheticStrip(c.bits, evenly(c.contrast), c.layout)), c.slot) << c.name;
    }

    // --- crops --------------------------------------------------------------

    TEST(TileCrop, InsetsScaleWithThePixelDensity)
    {
        // The window is 344 pixels square. The crop scales the point inset by pixels per point on
        // each axis.
        const QImage window(344, 344, QImage::Format_RGBA8888_Premultiplied);
        const struct {
            Size windowSize;
            double inset;
            std::optional<QRect> crop;
        } cases[] = {
            {{172, 172}, 0, QRect(0, 0, 344, 344)},
            {{172, 172}, 4, QRect(8, 8, 328, 328)},
            {{344, 172}, 16, QRect(16, 32, 312, 280)},
            {{275.2, 275.2}, 4, QRect(5, 5, 334, 334)},
            {{30, 30}, 16, std::nullopt},
            {{0, 172}, 0, std::nullopt},
        };
        for (const auto& c : cases)
            EXPECT_EQ(tileCrop(window, c.windowSize, c.inset), c.crop) << c.windowSize.width << " inset " << c.inset;
        // A null image never yields a crop.
        EXPECT_EQ(tileCrop(QImage(), {10, 10}, 0), std::nullopt);
    }

    // --- drawing and reading back -------------------------------------------

    class TileRoundTrip : public ::testing::TestWithParam<size_t> {
    protected:
        static void SetUpTestSuite() { test::ensureGuiApplication(); }
    };

    // Every slot over every picture, at every on-screen size, display scale and
    // margin of the host, reads back as its slot; against its reference tile the
    // reading also finds the margin to within one step, which places the frame.
    TEST_P(TileRoundTrip, EveryDrawnTileReadsBackAsItsSlot)
    {
        const test::ScenePicture& picture = test::scenePictures()[GetParam()];
        std::vector<std::string> failures;
        for (int slot = 0; slot < 9; ++slot) {
            // The reference signatures come from this exact tile alone, so identify can only
            // confirm this slot.
            const QImage tile = renderSlotTile(slot, picture.image, slotNumberColor(picture.image));
            const auto references = referenceSignatures(ReferenceTiles {{slot, tile}});
            for (int side : {164, 328, 344, 688}) {
                for (double scale : {1.0, 1.25, 1.5, 2.0}) {
                    for (int inset : {0, 4, 8, 12, 16}) {
                        const QImage window = test::windowShowingTile(tile, side, scale, inset);
                        // The host window's size in points is the tile side plus the inset on both
                        // sides.
                        const Size points {side + 2.0 * inset, side + 2.0 * inset};
                        std::ostringstream where;
                        where << picture.name << " slot " << slot << " side " << side << " scale " << scale
                              << " inset " << inset << ": ";
                        const auto reading = readSlot(window, points);
                        if (!reading || reading->slot != slot) {
                            failures.push_back(where.str() + "read " + (reading ? std::to_string(reading->slot) : "nothing"));
                            continue;
                        }
                        const TileIdentification confirmed = identify(window, references, points.width, points.height);
                        // On a smooth picture a neighbouring margin may score a hair higher.
                        if (confirmed.notFound || confirmed.slot != slot || std::abs(confirmed.inset - inset) > 4)
                            failures.push_back(where.str() + "confirmed at inset " + std::to_string(confirmed.inset)
                                + " score " + std::to_string(confirmed.score));
                        // A vertically mirrored window must also read back, and this is checked at
                        // scale 1.0 only.
                        if (scale == 1.0) {
                            const auto flipped = readSlot(window.mirrored(false, true), points);
                            if (!flipped || flipped->slot != slot)
                                failures.push_back(where.str() + "flipped image not read");
                        }
                    }
                }
            }
        }
        // Failures are collected instead of asserted, so one run lists every failing picture,
        // slot, size, scale and inset.
        EXPECT_THAT(failures, IsEmpty());
    }

    // Each instance is named after its picture, so a failure names the picture that caused it.
    INSTANTIATE_TEST_SUITE_P(Pictures, TileRoundTrip, ::testing::Values(0, 1, 2),
        [](const auto& info) { return test::scenePictures()[info.param].name; });

    class TileConfirmation : public ::testing::Test {
    protected:
        static void SetUpTestSuite() { test::ensureGuiApplication(); }
    };

    TEST_F(TileConfirmation, ExactTileReadsStrictlyAtInsetZero)
    {
        for (int slot : {0, 8}) {
            // Drawn with no picture and read at its own 512 points, the tile decodes strictly,
            // both upright and mirrored, and reads with inset 0.
            const QImage tile = renderSlotTile(slot);
            EXPECT_EQ(decodeSlotCode(tileLuminance(tile, std::nullopt)), slot);
            EXPECT_EQ(readSlot(tile, {512, 512}), (SlotReading {slot, 0}));
            EXPECT_EQ(decodeSlotCode(tileLuminance(tile.mirrored(false, true), std::nullopt)), slot);
        }
    }

    TEST_F(TileConfirmation, ExpectedSceneIsConfirmedAndAWrongOneRefused)
    {
        const auto& pictures = test::scenePictures();
        const int slot = 4;
        // The only reference is slot 4 drawn over picture 2. Every other picture shown in slot 4
        // must be refused, while picture 2 is confirmed at its exact inset.
        const auto references = referenceSignatures(ReferenceTiles {
            {slot, renderSlotTile(slot, pictures[2].image, slotNumberColor(pictures[2].image))}});
        ASSERT_TRUE(references);

        for (size_t p = 0; p < pictures.size(); ++p) {
            const QImage shown = renderSlotTile(slot, pictures[p].image, slotNumberColor(pictures[p].image));
            for (int inset : {0, 8}) {
                const QImage window = test::windowShowingTile(shown, 328, 1.25, inset);
                const double points = 328 + 2.0 * inset;
                const TileIdentification found = identify(window, references, points, points);
                if (p == 2) {
                    EXPECT_FALSE(found.notFound) << "inset " << inset;
                    EXPECT_EQ(found.slot, slot);
                    EXPECT_EQ(found.inset, inset);
                    EXPECT_GE(found.score, signatureThreshold);
                } else {
                    EXPECT_TRUE(found.notFound) << pictures[p].name << " confirmed as the busy scene";
                }
            }
        }
        // A slot without a reference is never confirmed, whatever it shows.
        const QImage other = renderSlotTile(5, pictures[2].image, slotNumberColor(pictures[2].image));
        // Slot 5 has no reference, and an empty reference set confirms nothing, even over the same
        // picture.
        EXPECT_TRUE(identify(other, references, 512, 512).notFound);
        EXPECT_TRUE(identify(other, ReferenceSignatures {}, 512, 512).notFound);
    }

    TEST_F(TileConfirmation, ScoreAtTheThresholdCounts)
    {
        const QImage tile = renderSlotTile(2, test::scenePictures()[0].image, std::nullopt);
        const TileSignature own = tileSignature(tile, widgetContainerColor());
        // A unit vector orthogonal to the tile's own signature.
        TileSignature other(own.size());
        for (size_t i = 0; i < other.size(); ++i)
            other[i] = (i % 2 == 0 ? 1.0 : -1.0) * (i % 7 + 1);
        const double along = signatureSimilarity(other, own);
        double norm = 0;
        for (size_t i = 0; i < other.size(); ++i) {
            other[i] -= along * own[i];
            norm += other[i] * other[i];
        }
        for (double& v : other)
            v /= std::sqrt(norm);

        // The reference mixes own and the orthogonal vector so that its similarity to own equals
        // the chosen score. Scores a hair above and below 0.72 show that a score just at the
        // threshold is accepted and one just under it is not.
        for (const auto& [score, confirmed] : {std::pair {0.72 + 1e-9, true}, std::pair {0.72 - 1e-9, false}}) {
            TileSignature reference(own.size());
            for (size_t i = 0; i < own.size(); ++i)
                reference[i] = score * own[i] + std::sqrt(1 - score * score) * other[i];
            const TileIdentification found = identify(tile, ReferenceSignatures {{2, reference}}, 512, 512);
            EXPECT_EQ(!found.notFound, confirmed) << score;
            if (confirmed) {
                EXPECT_NEAR(found.score, 0.72, 1e-6);
            }
        }
    }

    TEST_F(TileConfirmation, UniformImageHasAZeroSignature)
    {
        const TileSignature flat = tileSignature(test::uniformPicture(90));
        // The signature has 46 × 52 = 2392 entries, and a uniform picture gives all zeros.
        ASSERT_EQ(flat.size(), 46u * 52u);
        for (double v : flat)
            EXPECT_EQ(v, 0);
        const TileSignature tile = tileSignature(test::scenePictures()[2].image, widgetContainerColor());
        EXPECT_NEAR(signatureSimilarity(tile, tile), 1.0, 1e-9);
        // Similarity with an all-zero signature is 0, and so is similarity with a signature of
        // another length.
        EXPECT_EQ(signatureSimilarity(flat, tile), 0);
        EXPECT_EQ(signatureSimilarity(tile, TileSignature(10, 0.0)), 0);
    }

    TEST_F(TileConfirmation, WindowWithoutAStripIsNotATile)
    {
        // The picture shown without a strip is 164 points with an inset of 8 on each side, so the
        // host window is 180 points square.
        const QImage plain = test::windowShowingTile(test::scenePictures()[0].image, 164, 2, 8);
        EXPECT_EQ(readSlot(plain, {180, 180}), std::nullopt);
        // With no strip and no references, identify also reports nothing found.
        EXPECT_TRUE(identify(plain, std::nullopt, 180, 180).notFound);
    }

} // namespace
} // namespace pellowmar
