#pragma once
// How many device pixels make one point on an X11 display. The window server
// counts in pixels, but the widget host, like every Qt program, lays its
// windows out in points, at the scale Qt derives from the session: the Xft.dpi
// resource over 96 dots per inch, overridden or multiplied by Qt's own
// variables. The window list and the capture turn pixels back into points by
// this same rule, so that window bounds, the host's size limits, the widgets'
// receipts and the fitted grid agree at any scale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// What a screen's scale is derived from, each as written (absent when unset).
struct DisplayScaleSettings {
    std::optional<std::string> xftDpi; // the session's Xft.dpi resource
    std::optional<std::string> fontDpi; // QT_FONT_DPI
    std::optional<std::string> enableHighDpiScaling; // QT_ENABLE_HIGHDPI_SCALING
    std::optional<std::string> scaleFactor; // QT_SCALE_FACTOR
    std::optional<std::string> screenScaleFactors; // QT_SCREEN_SCALE_FACTORS
    std::optional<std::string> roundingPolicy; // QT_SCALE_FACTOR_ROUNDING_POLICY

    // This process's variables, with the session's resource.
    static DisplayScaleSettings fromEnvironment(std::optional<std::string> xftDpi);
};

// The value of resource `name` (as "Xft.dpi") in the text of an X resource
// database: lines of "name: value"; none when it is not there.
std::optional<std::string> xResourceValue(std::string_view resources, std::string_view name);

// Device pixels per point on the screen named `screenName`, which stands at
// `screenIndex` in the session's list of screens. Never below 1 unless Qt's
// own factor asks for it.
double displayScale(const DisplayScaleSettings& settings, std::string_view screenName, std::size_t screenIndex);

} // namespace pellowmar
