#pragma once
// The window's one fixed palette. Every view takes its colours from here (plus
// white, black for shadows and the few fixed values below); there is no dark
// variant and no colour depends on the language or a setting.
#include <cstdint>

namespace pellowmar {

// An opaque sRGB colour in 8-bit components.
struct PaletteColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    constexpr bool operator==(const PaletteColor&) const = default;
    // 0xRRGGBB.
    constexpr std::uint32_t rgb() const { return (std::uint32_t(red) << 16) | (std::uint32_t(green) << 8) | blue; }
};

namespace palette {

inline constexpr PaletteColor ink {25, 25, 25};          // default foreground, icons, pill labels
inline constexpr PaletteColor inkMuted {102, 100, 93};   // secondary text, muted links and chevrons
inline constexpr PaletteColor graphite {37, 37, 33};     // rules and borders
inline constexpr PaletteColor rule {217, 213, 202};      // light lines, disabled menu border, dot paper
inline constexpr PaletteColor accent {255, 104, 39};     // tint, primary pills, switch track when on
inline constexpr PaletteColor accentDeep {182, 64, 11};  // primary pill border, text links
inline constexpr PaletteColor accentWash {255, 241, 227}; // hover backgrounds
inline constexpr PaletteColor green {46, 122, 76};
inline constexpr PaletteColor paper {253, 253, 249};     // window, toolbar, pills, menus
inline constexpr PaletteColor sand {243, 241, 233};
inline constexpr PaletteColor peach {255, 235, 214};
inline constexpr PaletteColor linen {244, 242, 233};

// Not in the palette but fixed where they are used.
inline constexpr PaletteColor switchTrackOff {201, 198, 189};
// The dialog backdrop, drawn at `backdropOpacity`.
inline constexpr PaletteColor backdrop {39, 36, 26};
inline constexpr double backdropOpacity = 0.27;
// The hard offset shadow behind panels and menus: black at this opacity.
inline constexpr double shadowOpacity = 0.14;
// Disabled controls fade to this opacity.
inline constexpr double disabledOpacity = 0.42;

} // namespace palette

// Text sizes of the kit and the window chrome, in points (one point is one
// device-independent pixel on Linux). Texts take their face from the interface
// font of the running language.
namespace typeScale {

inline constexpr int windowDefault = 14;
inline constexpr int toolbarTitle = 14;
inline constexpr int frequencyLabel = 13;
inline constexpr int pill = 12;
inline constexpr int pillCompact = 11;
inline constexpr int textLink = 12;
inline constexpr int toolbarSettingsLabel = 12;
inline constexpr int studioMenu = 12;
inline constexpr int tagline = 9;
inline constexpr int dialogTitle = 20;
inline constexpr int dialogSubtitle = 11;
inline constexpr int dialogDetail = 10;

} // namespace typeScale

} // namespace pellowmar
