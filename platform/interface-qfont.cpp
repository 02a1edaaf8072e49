#include "platform/interface-qfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace pellowmar {

namespace {

// The nine weights on Qt's 100 to 900 scale, lightest first, as the CSS weight
// names map them.
QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
        return QFont::Thin;
    case FontWeight::thin:
        return QFont::ExtraLight;
    case FontWeight::light:
        return QFont::Light;
    case FontWeight::regular:
        return QFont::Normal;
    case FontWeight::medium:
        return QFont::Medium;
    case FontWeight::semibold:
        return QFont::DemiBold;
    case FontWeight::bold:
        return QFont::Bold;
    case FontWeight::heavy:
        return QFont::ExtraBold;
    case FontWeight::black:
        return QFont::Black;
    }
    return QFont::Normal;
}

} // namespace

QFont interfaceQFont(const InterfaceFont& font)
{
    QFont base = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    base.setStyleHint(QFont::Monospace);
    base.setFixedPitch(true);
    base.setPointSizeF(font.pointSize);
    base.setWeight(qtWeight(font.weight));
    if (!font.cascade)
        return base;
    const QString cascade = QString::fromStdString(font.cascade->family);
    if (!QFontDatabase::hasFamily(cascade))
        return base;
    // Qt asks each family in turn for a character: Latin letters and digits come
    // from the fixed font, CJK characters from the cascade face. The cascade
    // takes the font's weight; fontconfig picks the nearest face it has, which
    // is how its regular and bold faces serve the lighter and heavier weights.
    QFont cascaded = base;
    cascaded.setFamilies(QStringList {base.family(), cascade});
    return cascaded;
}

QFont uiQFont(double pointSize, FontWeight weight)
{
    return interfaceQFont(uiFont(pointSize, weight));
}

} // namespace pellowmar
