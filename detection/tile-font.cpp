/*
 * Registers the bundled bold monospaced font with Qt once per process and hands out the same fixed
 * configuration of it for each slot number drawn.
 */
#include "detection/tile-font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QStringList>

#include <mutex>
#include <stdexcept>
#include <string_view>

namespace pellowmar::embedded {
std::string_view detection_DejaVuSansMono_Bold_ttf();
}

namespace pellowmar {

QFont slotNumberFont()
{
    static std::once_flag once;
    static QString family;
    // If the lambda throws, std::call_once leaves the flag unset and the next call tries again;
    // otherwise later calls reuse the family found here.
    std::call_once(once, [] {
        const std::string_view data = embedded::detection_DejaVuSansMono_Bold_ttf();
        const int id = QFontDatabase::addApplicationFontFromData(
            QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty())
            throw std::runtime_error("the bundled slot number font could not be registered");
        family = families.first();
    });
    QFont font(family);
    // The size is in tile points, since drawSlotTile's painter is scaled by 1.5, which makes it
    // 19.5 pixels in the tile image.
    font.setPixelSize(13);
    font.setBold(true);
    font.setFixedPitch(true);
    // Hinting and subpixel rendering depend on the machine's settings; plain
    // grey-scale outlines make the digits the same everywhere.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::NoSubpixelAntialias));
    // With kerning off, the spacing between the two digits is the same for every digit pair.
    font.setKerning(false);
    return font;
}

} // namespace pellowmar
