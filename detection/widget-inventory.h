#pragma once
// What the widget host reports about the extension's widgets on the desktop,
// turned into the slot each widget stands for and checked against the grid.
#include "base/json.h"
#include "platform/widget-center.h"


#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The size families of the widget host, with their stored raw values. Only
// small and large widgets are square, so only they can form the grid.
enum class WidgetFamily : int { small = 0, medium = 1, large = 2, extraLarge = 3 };
// "small", "medium", "large", "extraLarge"; none for another name.
std::optional<WidgetFamily> widgetFamilyFromName(std::string_view name);

inline constexpr std::string_view galleryWidgetKind = "PellowmarGallery";
inline constexpr std::string_view gallerySlotWidgetKindPrefix = "PellowmarGallerySlot";

struct ConfiguredWidget {
    std::optional<std::int64_t> identity; // the 0-based slot; none when unreadable
    int family = 0;

    bool operator==(const ConfiguredWidget&) const = default;

    // None for a widget of another kind.
    static std::optional<ConfiguredWidget> from(const WidgetInfo& widget);
};

// The configured widgets of the extension, in the host's order; other widgets
// are dropped.
std::vector<ConfiguredWidget> configuredWidgets(const std::vector<WidgetInfo>& widgets);

// The distinct slots, ascending, when the widgets can form a grid of rows x
// columns; otherwise throws the first GalleryAlignmentError found (unnumbered,
// then the count, then the size family).
std::vector<std::int64_t> validateInventory(const std::vector<ConfiguredWidget>& widgets, int rows, int columns);

namespace WidgetDiagnostics {
    // {"kind", "family", "identity" (or null), "configuration"} for the
    // diagnosis output.
    Json record(const WidgetInfo& widget);
}

} // namespace pellowmar
