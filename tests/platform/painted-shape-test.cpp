// The outline a cut window takes from a picture: every pixel at or above the
// threshold inside, every other one outside, in whichever area is asked, and
// the pixels shown inside at full strength.
#include "platform/painted-shape.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <iterator>
#include <string>
#include <vector>

namespace pellowmar {
namespace {

// The region pixel by pixel, the plain way.
QRegion paintedPixels(const QImage& picture, const QRect& area)
{
    QRegion region;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(picture.pixel(x, y)) >= paintedAlphaThreshold)
                region += QRect(x, y, 1, 1);
    return region;
}

struct ShapeCase {
    std::string name;
    std::function<void(QPainter&)> paint;
    QRect area;
    // Where the count is known: rows with the same runs make one band.
    std::optional<int> rectangles = std::nullopt;
};

void PrintTo(const ShapeCase& shapeCase, std::ostream* out)
{
    *out << shapeCase.name;
}

class PaintedShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(PaintedShape, HoldsExactlyThePixelsAtOrAboveTheThreshold)
{
    QImage picture(120, 90, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        GetParam().paint(painter);
    }
    const QRegion found = paintedRegion(picture, GetParam().area);
    const QRegion expected = paintedPixels(picture, GetParam().area & picture.rect());
    EXPECT_TRUE(found.xored(expected).isEmpty()) << "they differ within " << found.xored(expected).boundingRect().x()
                                                 << "," << found.xored(expected).boundingRect().y();
    if (GetParam().rectangles) {
        EXPECT_EQ(found.rectCount(), *GetParam().rectangles);
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PaintedShape,
    testing::Values(ShapeCase {"nothing", [](QPainter&) {}, QRect(0, 0, 120, 90), 0},
        ShapeCase {"block", [](QPainter& p) { p.fillRect(10, 10, 40, 30, Qt::red); }, QRect(0, 0, 120, 90), 1},
        ShapeCase {"whole picture", [](QPainter& p) { p.fillRect(0, 0, 120, 90, Qt::red); }, QRect(0, 0, 120, 90), 1},
        // Smoothed edges, holes, and runs that start and end at the area's
        // sides.
        ShapeCase {"ring",
            [](QPainter& p) {
                p.setPen(QPen(Qt::blue, 9));
                p.drawEllipse(QPointF(60, 45), 36, 30);
            },
            QRect(0, 0, 120, 90)},
        ShapeCase {"ring cut by the area",
            [](QPainter& p) {
                p.setPen(QPen(Qt::blue, 9));
                p.drawEllipse(QPointF(60, 45), 36, 30);
            },
            QRect(30, 20, 50, 33)},
        // Alpha just either side of the threshold, side by side.
        ShapeCase {"threshold",
            [](QPainter& p) {
                p.fillRect(0, 0, 30, 90, QColor(255, 0, 0, paintedAlphaThreshold - 1));
                p.fillRect(30, 0, 30, 90, QColor(255, 0, 0, paintedAlphaThreshold));
                p.fillRect(60, 0, 30, 45, QColor(255, 0, 0, paintedAlphaThreshold - 1));
            },
            QRect(0, 0, 120, 90)},
        ShapeCase {"area beyond the picture", [](QPainter& p) { p.fillRect(100, 70, 40, 40, Qt::red); },
            QRect(90, 60, 100, 100)}),
    [](const testing::TestParamInfo<ShapeCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(PaintedShapePixels, ShowsPaintedPixelsOpaqueAtFullStrengthAndTheRestTransparent)
{
    const struct {
        QRgb premultiplied;
        QRgb shown;
    } cases[] = {
        {qRgba(200, 100, 50, 255), qRgba(200, 100, 50, 255)},
        {qPremultiply(qRgba(200, 100, 50, 192)), qRgba(200, 100, 50, 255)},
        {qPremultiply(qRgba(200, 100, 50, paintedAlphaThreshold)), qRgba(200, 100, 50, 255)},
        {qPremultiply(qRgba(200, 100, 50, paintedAlphaThreshold - 1)), 0},
        {0, 0},
    };
    // One row: a block of eight empty pixels, one of eight opaque ones, then
    // the cases in turn, in mixed blocks and in the row's short tail.
    std::vector<std::size_t> row(8, 4);
    row.insert(row.end(), 8, 0);
    for (std::size_t i = 0; i < 29; ++i)
        row.push_back(i % std::size(cases));
    std::vector<std::uint32_t> from;
    for (std::size_t c : row)
        from.push_back(cases[c].premultiplied);
    std::vector<std::uint32_t> shown(from.size(), 1);
    copyAsShaped(from.data(), shown.data(), int(from.size()));
    for (std::size_t x = 0; x < row.size(); ++x) {
        const QRgb expected = cases[row[x]].shown;
        if (expected == 0) {
            EXPECT_EQ(shown[x], 0u) << "pixel " << x;
            continue;
        }
        // Undoing the blend rounds: a step of one either way.
        EXPECT_NEAR(qRed(shown[x]), qRed(expected), 1) << "pixel " << x;
        EXPECT_NEAR(qGreen(shown[x]), qGreen(expected), 1) << "pixel " << x;
        EXPECT_NEAR(qBlue(shown[x]), qBlue(expected), 1) << "pixel " << x;
        EXPECT_EQ(qAlpha(shown[x]), qAlpha(expected)) << "pixel " << x;
    }
}

} // namespace
} // namespace pellowmar
