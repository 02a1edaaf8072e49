/*
 * Turns each palette entry into a QColor for the QML singleton, with one getter per property.
 * Opacity is applied only to the backdrop and the shadow.
 */
#include "ui/quick/palette-object.h"

#include "ui/logic/palette.h"

namespace pellowmar {

namespace {

// Builds an opaque colour from the entry's red, green and blue channels; any alpha is set by the
// caller.
QColor color(PaletteColor c)
{
    return QColor(c.red, c.green, c.blue);
}

} // namespace

QColor PaletteObject::ink() const { return color(palette::ink); }
QColor PaletteObject::inkMuted() const { return color(palette::inkMuted); }
QColor PaletteObject::graphite() const { return color(palette::graphite); }
QColor PaletteObject::rule() const { return color(palette::rule); }
QColor PaletteObject::accent() const { return color(palette::accent); }
QColor PaletteObject::accentDeep() const { return color(palette::accentDeep); }
QColor PaletteObject::accentWash() const { return color(palette::accentWash); }
QColor PaletteObject::green() const { return color(palette::green); }
QColor PaletteObject::paper() const { return color(palette::paper); }
QColor PaletteObject::sand() const { return color(palette::sand); }
QColor PaletteObject::peach() const { return color(palette::peach); }
QColor PaletteObject::linen() const { return color(palette::linen); }
QColor PaletteObject::switchTrackOff() const { return color(palette::switchTrackOff); }

QColor PaletteObject::backdrop() const
{
    QColor c = color(palette::backdrop);
    // setAlphaF takes an opacity from 0 to 1 and leaves the colour's channels as the palette gives
    // them.
    c.setAlphaF(palette::backdropOpacity);
    return c;
}

QColor PaletteObject::shadow() const
{
    // The shadow has no palette colour of its own: it is pure black at the palette's shadow
    // opacity.
    return QColor::fromRgbF(0, 0, 0, palette::shadowOpacity);
}

double PaletteObject::disabledOpacity() const { return palette::disabledOpacity; }

} // namespace pellowmar
