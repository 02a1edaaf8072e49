// Draws the product's brand pictures: the wordmark in Latin and in Japanese
// script, the tagline in Chinese and in Japanese, and the symbol. The marks
// are ours: lower-case letters whose "o" is a sun over a grid of nine little
// worlds, and the same grid as the symbol. Drawn at four times the size the
// toolbar shows them, on transparent backgrounds.
#include "ui/logic/palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

using namespace pellowmar;

QColor qcolor(PaletteColor c)
{
    return QColor(c.red, c.green, c.blue);
}

// The nine-cell grid inside a disc or a rounded square of `side` at `origin`.
void drawGrid(QPainter& p, QPointF origin, double side, const QColor& cells)
{
    const double gap = side * 0.07;
    const double cell = (side - 2 * gap) / 3;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            QPainterPath square;
            square.addRoundedRect(
                QRectF(origin.x() + column * (cell + gap), origin.y() + row * (cell + gap), cell, cell), cell * 0.22,
                cell * 0.22);
            p.fillPath(square, cells);
        }
    }
}

// The sun-and-grid mark that stands for the letter "o".
void drawMark(QPainter& p, QRectF box)
{
    QPainterPath disc;
    disc.addEllipse(box);
    p.fillPath(disc, qcolor(palette::accent));
    const double side = box.width() * 0.50;
    drawGrid(p, box.center() - QPointF(side / 2, side / 2), side, qcolor(palette::paper));
}

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Text with the mark between `before` and `after` (in place of the Latin "o";
// ahead of the Japanese name), centred in the image.
QImage wordmark(const QString& before, const QString& after, const QString& family, int width, int height)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setWeight(QFont::Bold);
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    // As large as fits: at most 78 % of the height, at most 94 % of the width.
    int pixels = int(height * 0.78);
    double mark = 0;
    double total = 0;
    for (;; pixels -= 2) {
        font.setPixelSize(pixels);
        const QFontMetricsF m(font);
        mark = m.xHeight() * 1.18;
        total = m.horizontalAdvance(before) + m.horizontalAdvance(after) + mark * (before.isEmpty() ? 1.08 : 1.16);
        if (total <= width * 0.94 || pixels < 8)
            break;
    }
    const QFontMetricsF metrics(font);
    double x = (width - total) / 2;
    const double baseline = (height + metrics.ascent() - metrics.descent()) / 2;
    p.setFont(font);
    p.setPen(qcolor(palette::ink));
    p.drawText(QPointF(x, baseline), before);
    x += metrics.horizontalAdvance(before) + (before.isEmpty() ? 0 : mark * 0.08);
    drawMark(p, QRectF(x, baseline - mark + mark * 0.04, mark, mark));
    x += mark + mark * 0.08;
    p.drawText(QPointF(x, baseline), after);
    return image;
}

QImage tagline(const QString& text, const QString& family, int width, int height)
{
    QImage image = canvas(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font(family);
    font.setPixelSize(int(height * 0.8));
    font.setLetterSpacing(QFont::AbsoluteSpacing, height * 0.12);
    p.setFont(font);
    p.setPen(qcolor(palette::inkMuted));
    p.drawText(QRectF(0, 0, width, height), Qt::AlignCenter, text);
    return image;
}

QImage symbol(int side)
{
    QImage image = canvas(side, side);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(side * 0.04, side * 0.04, side * 0.92, side * 0.92), side * 0.2, side * 0.2);
    p.fillPath(tile, qcolor(palette::accent));
    const double grid = side * 0.56;
    drawGrid(p, QPointF((side - grid) / 2, (side - grid) / 2), grid, qcolor(palette::paper));
    // The performer: a small figure standing on the middle cell.
    const QPointF centre(side / 2.0, side / 2.0);
    QPainterPath figure;
    figure.addEllipse(centre + QPointF(0, -side * 0.045), side * 0.03, side * 0.03);
    figure.addRoundedRect(QRectF(centre.x() - side * 0.028, centre.y() - side * 0.012, side * 0.056, side * 0.07),
        side * 0.02, side * 0.02);
    p.fillPath(figure, qcolor(palette::ink));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brand-artwork <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString latin = QStringLiteral("DejaVu Sans");
    const QString japanese = QStringLiteral("Noto Sans CJK JP");
    const QString chinese = QStringLiteral("Noto Sans CJK SC");
    const bool ok = wordmark("pell", "wmar", latin, 624, 160).save(folder + "/wordmark.png")
        && wordmark(QString(), QStringLiteral("ペロウマー"), japanese, 624, 160).save(folder + "/wordmark-ja.png")
        && tagline(QStringLiteral("桌面小世界"), chinese, 720, 64).save(folder + "/tagline-zh.png")
        && tagline(QStringLiteral("デスクトップの小さな世界"), japanese, 720, 64).save(folder + "/tagline-ja.png")
        && symbol(512).save(folder + "/symbol.png");
    return ok ? 0 : 1;
}
