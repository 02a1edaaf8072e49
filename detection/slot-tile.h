#pragma once
// The slot tile: a widget's scene picture with its slot number and the 16-cell
// code strip that the app reads back from screen captures. The widget extension
// draws the tile it shows and the app draws the same tiles as references, so
// every number here is part of the one image format both programs rely on.
#include <QColor>
#include <QImage>

#include <array>
#include <optional>
#include <vector>

namespace pellowmar {

// Tile space is 512 x 512 points with y growing upward; the tile image has
// 1.5 pixels per point.
inline constexpr int slotTilePixels = 768;
inline constexpr double slotTileScale = 1.5;

inline constexpr int codeCellCount = 16;
using CodeBits = std::array<int, codeCellCount>;
using CellStrengths = std::array<double, codeCellCount>;
using CellContrasts = std::array<double, codeCellCount>;

// A cell's strength never rises above this alpha, so the scene stays visible.
inline constexpr double maximumCellStrength = 0.65;

// Bits 0-3 and 4-7 are fixed marks; 8-11 the 0-based slot, least significant
// bit first; 12-15 their complements.
CodeBits slotCodeBits(int slot);

// The colour of a blank tile, used when there is no scene picture.
QColor blankTileColor();

// Light digits over a dark number area, dark digits otherwise.
QColor slotNumberColor(const QImage& background = QImage());

// The finished tile: its strengths settled by measuring the strip at the test
// sizes and raising the weak cells until every cell reads clearly or has reached
// the maximum strength. A null background means no scene picture. Pure function
// of its arguments; callers cache the result.
QImage renderSlotTile(int slot, const QImage& background = QImage(), const std::optional<QColor>& numberColor = std::nullopt);

// The same, with the strengths the contrast loop settled on.
struct SettledSlotTile {
    QImage image;
    CellStrengths strengths {};
    int measurements = 0;
};
SettledSlotTile settleSlotTile(int slot, const QImage& background, const std::optional<QColor>& numberColor);

// One step of the contrast loop. `scores` are the cells' contrasts times their
// expected signs; a cell is weak when its score is below 46 while its strength
// is below the maximum, and is raised in proportion to what it lacks. Returns
// whether any cell was weak.
bool raiseWeakCells(CellStrengths& strengths, const CellContrasts& scores);

// Draws a tile with the given strengths (no strengths: 0.4 in every cell).
QImage drawSlotTile(int slot, const QImage& background, const QColor& numberColor,
    const std::optional<CellStrengths>& strengths);

// The 16 cell contrasts (upper half minus lower half) of a tile shown at a width
// of `size` pixels over the widgets' container colour.
CellContrasts measureTileContrasts(const QImage& tile, int size);

// The quick and full sets of on-screen widths (pixels) at which the strip must
// stay legible.
inline const std::vector<int>& quickTestSizes()
{
    static const std::vector<int> sizes {164};
    return sizes;
}
inline const std::vector<int>& fullTestSizes()
{
    static const std::vector<int> sizes {164, 328, 344, 688};
    return sizes;
}

} // namespace pellowmar
