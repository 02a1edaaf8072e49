/*
 * Tests drawing a slot tile. It covers the 16-cell code for each slot and the step that raises
 * weak cells' strengths. It also covers the number colour chosen from the picture under the
 * number, and settleSlotTile. settleSlotTile draws a tile and measures it again until every code
 * cell has enough contrast at every test size or has reached the maximum strength. tilePixel
 * converts points given in y-up tile space into image pixels, so expectations can be stated in
 * tile coordinates.
 */
#include "detection/slot-tile.h"

#include "detection-test-support.h"
#include "detection/tile-luminance.h"
#include "detection/tile-reading.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

    class SlotTileTest : public ::testing::Test {
    protected:
        static void SetUpTestSuite() { test::ensureGuiApplication(); }
    };

    // Pixel of the tile image at a tile point given in y-up tile space.
    QColor tilePixel(const QImage& tile, double x, double y)
    {
        // Image rows grow downwards while tile space grows upwards, so y is measured from the top
        // as tileSide minus y before scaling to pixels.
        return tile.pixelColor(static_cast<int>(x * slotTileScale), static_cast<int>((tileSide - y) * slotTileScale));
    }

    // The first 8 bits are the same marks for every slot. Bits 8 to 11 hold the slot lowest bit
    // first, and bits 12 to 15 hold its complement. For example, slot 5 is 0101 in binary, written
    // as 1,0,1,0 with complement 0,1,0,1.
    TEST(SlotCodeBits, MarksSlotAndComplement)
    {
        const struct {
            int slot;
            CodeBits bits;
        } cases[] = {
            {0, {0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}},
            {5, {0, 1, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 0, 1, 0, 1}},
            {8, {0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0}},
        };
        for (const auto& c : cases)
            EXPECT_EQ(slotCodeBits(c.slot), c.bits) << "slot " << c.slot;
    }

    // The target contrast is 46. A weak cell gains (46 minus its score) divided by 128, at least
    // 0.02, and its strength is capped at 0.65. Worked cases: score 45.5 gains only 0.5/128, so
    // the minimum lifts 0.3 to 0.32, and score -4 gains 50/128. The return value tells whether any
    // cell was raised: it is false for a score of exactly 46 and for a cell already at the cap.
    TEST(ContrastLoopStep, RaisesOnlyWeakCellsUpToTheMaximum)
    {
        const struct {
            const char* name;
            double strength;
            double score;
            double expected;
            bool weak;
        } cases[] = {
            {"no contrast at all", 0, 0, 46.0 / 128, true},
            {"nearly strong enough gets the minimum step", 0.3, 45.5, 0.32, true},
            {"reversed contrast", 0.1, -4, 0.1 + 50.0 / 128, true},
            {"capped at the maximum", 0.6, -100, 0.65, true},
            {"at the maximum stays", 0.65, -100, 0.65, false},
            {"strong enough", 0.3, 46, 0.3, false},
        };
        for (const auto& c : cases) {
            CellStrengths strengths {};
            strengths.fill(c.strength);
            CellContrasts scores {};
            scores.fill(c.score);
            // Every cell gets the same strength and score, so each one must come out at the same
            // expected value.
            EXPECT_EQ(raiseWeakCells(strengths, scores), c.weak) << c.name;
            for (double s : strengths)
                EXPECT_DOUBLE_EQ(s, c.expected) << c.name;
        }
    }

    TEST_F(SlotTileTest, NumberColourFollowsTheAreaUnderTheNumber)
    {
        const QColor dark = QColor::fromRgbF(0.24f, 0.24f, 0.24f, 0.65f);
        const QColor light = QColor::fromRgbF(0.92f, 0.92f, 0.92f, 0.65f);
        // The number is dark grey over an area whose mean grey is 128 or more, and light grey
        // below that. Both colours have alpha 0.65, and with no picture the number is dark.
        EXPECT_EQ(slotNumberColor(), dark);
        EXPECT_EQ(slotNumberColor(test::uniformPicture(128)), dark) << "a mean of exactly 128 counts as light";
        EXPECT_EQ(slotNumberColor(test::uniformPicture(127)), light);
        EXPECT_EQ(slotNumberColor(test::scenePictures()[0].image), dark);
        EXPECT_EQ(slotNumberColor(test::scenePictures()[1].image), light);

        // Only the number's area counts: a dark picture with a light patch there.
        QImage patched = test::uniformPicture(10);
        for (int y = 700; y < 740; ++y)
            for (int x = 535; x < 590; ++x)
                patched.setPixelColor(x, y, QColor(240, 240, 240));
        // Only the patch under the number is light, yet the number turns dark, so the rest of the
        // picture does not count.
        EXPECT_EQ(slotNumberColor(patched), dark);
    }

    TEST_F(SlotTileTest, BlankTileHasBlankColourDarkDigitsAndAFullStrip)
    {
        for (int slot = 0; slot < 9; ++slot) {
            // With no picture and no colour, the tile shows the blank colour, checked at tile
            // point (100, 400).
            const SettledSlotTile tile = settleSlotTile(slot, QImage(), std::nullopt);
            ASSERT_EQ(tile.image.size(), QSize(slotTilePixels, slotTilePixels));
            EXPECT_EQ(tilePixel(tile.image, 100, 400).rgb(), blankTileColor().rgb()) << slot;
            for (double s : tile.strengths)
                EXPECT_GT(s, 0) << "slot " << slot << ": every cell of a blank tile needs a strength";
            // The digits are dark: the darkest pixel of the number area is well below the blank colour.
            int darkest = 255;
            // This pixel box is where the number's digits are drawn in the tile image.
            for (int y = 710; y < 728; ++y)
                for (int x = 543; x < 567; ++x)
                    darkest = std::min(darkest, qGray(tile.image.pixel(x, y)));
            EXPECT_LT(darkest, 150) << slot;
            // Reading the blank tile's strip back must give its own slot.
            EXPECT_EQ(decodeSlotCode(tileLuminance(tile.image, std::nullopt)), slot);
        }
    }

    // The loop's promise: at every test size each cell reaches the target
    // contrast with its expected sign, or has reached the maximum strength.
    TEST_F(SlotTileTest, SettledStripsReachTheTargetContrastAtEveryTestSize)
    {
        // The backgrounds are no picture, a uniform mid grey, and each test scene picture.
        std::vector<QImage> backgrounds {QImage(), test::uniformPicture(128)};
        for (const auto& picture : test::scenePictures())
            backgrounds.push_back(picture.image);
        for (size_t b = 0; b < backgrounds.size(); ++b) {
            for (int slot : {0, 4, 8}) {
                const SettledSlotTile tile
                    = settleSlotTile(slot, backgrounds[b], slotNumberColor(backgrounds[b]));
                // The loop stops after at most 16 measurement passes.
                EXPECT_LE(tile.measurements, 16);
                const CodeBits bits = slotCodeBits(slot);
                for (int size : fullTestSizes()) {
                    const CellContrasts contrasts = measureTileContrasts(tile.image, size);
                    for (int i = 0; i < codeCellCount; ++i) {
                        EXPECT_LE(tile.strengths[i], maximumCellStrength);
                        // A cell at the maximum strength is exempt. Any other cell must show a
                        // contrast of at least 46 in the direction of its bit: positive for 1,
                        // negative for 0.
                        if (tile.strengths[i] < maximumCellStrength) {
                            EXPECT_GE(contrasts[i] * (bits[i] ? 1 : -1), 46)
                                << "background " << b << " slot " << slot << " size " << size << " cell " << i;
                        }
                    }
                }
            }
        }
    }

    TEST_F(SlotTileTest, UniformBackgroundStartsEveryCellAtTheSameStrength)
    {
        // The first pass sees no contrast anywhere, so every cell starts at
        // 46/128 and later passes only add to it.
        const SettledSlotTile tile = settleSlotTile(3, test::uniformPicture(128), std::nullopt);
        for (double s : tile.strengths) {
            // Strengths start at 46/128 and only grow, so each one lies between 46/128 and the
            // maximum.
            EXPECT_GE(s, 46.0 / 128);
            EXPECT_LE(s, maximumCellStrength);
        }
        EXPECT_GE(tile.measurements, 3) << "a raise, a quick confirmation and a full one at least";
    }

    TEST_F(SlotTileTest, CellsWithoutStrengthLeaveTheBackgroundVisible)
    {
        const QImage& picture = test::scenePictures()[2].image;
        const QColor color = slotNumberColor(picture);
        CellStrengths strengths {};
        strengths.fill(0.5);
        // Cell 3 alone gets no strength, so only its area should match the tile drawn with no
        // strip at all.
        strengths[3] = 0;
        const QImage withStrip = drawSlotTile(2, picture, color, strengths);
        CellStrengths none {};
        const QImage withoutStrip = drawSlotTile(2, picture, color, none);
        // Cell i covers six points starting at x = 386 + 6i, so adding 3 samples its middle. The y
        // values 36.5 and 29.5 sample its upper and lower halves.
        for (double y : {29.5, 36.5}) {
            EXPECT_EQ(tilePixel(withStrip, 386 + 6 * 3 + 3, y), tilePixel(withoutStrip, 386 + 6 * 3 + 3, y));
            EXPECT_NE(tilePixel(withStrip, 386 + 6 * 4 + 3, y), tilePixel(withoutStrip, 386 + 6 * 4 + 3, y));
        }
        // A 1 bit (cell 4) is white above and black below at the given alpha.
        const QColor upper = tilePixel(drawSlotTile(2, QImage(), color, strengths), 389 + 24, 36.5);
        const QColor lower = tilePixel(drawSlotTile(2, QImage(), color, strengths), 389 + 24, 29.5);
        // A 1 bit's upper half must be more than 100 grey levels brighter than its lower half.
        EXPECT_GT(qGray(upper.rgb()), qGray(lower.rgb()) + 100);
    }

    TEST_F(SlotTileTest, SameArgumentsGiveTheSameImage)
    {
        const QImage& picture = test::scenePictures()[2].image;
        // Drawing is deterministic, and two neighbouring slots never give the same image.
        EXPECT_EQ(renderSlotTile(6, picture, slotNumberColor(picture)), renderSlotTile(6, picture, slotNumberColor(picture)));
        EXPECT_NE(renderSlotTile(6, picture, std::nullopt), renderSlotTile(7, picture, std::nullopt));
    }

} // namespace
} // namespace pellowmar
