#pragma once
// The configuration intents of the desktop widgets. The widget host stores a
// widget's configuration under these names and values, and the app reads them
// back to learn which slot each widget stands for, so every name, raw value,
// default and text here is a stored format shared by both programs.
#include "base/json-fwd.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

class UILanguage;

// Where a display text is translated: the default table, or the table holding
// only the two appearance texts.
enum class IntentTextTable { standard, widgetConfiguration };

struct IntentText {
    std::string_view key; // the Simplified Chinese source text
    IntentTextTable table = IntentTextTable::standard;
    bool operator==(const IntentText&) const = default;
    // The text in an interface language.
    std::string localized(UILanguage language) const;
};

// The nine widget slots; the raw value is the 0-based slot.
enum class GallerySlot : int { one = 0, two, three, four, five, six, seven, eight, nine };

inline constexpr std::array<GallerySlot, 9> allGallerySlots {GallerySlot::one, GallerySlot::two,
    GallerySlot::three, GallerySlot::four, GallerySlot::five, GallerySlot::six, GallerySlot::seven,
    GallerySlot::eight, GallerySlot::nine};

constexpr int rawValue(GallerySlot slot) { return static_cast<int>(slot); }
// The case with that raw value; none for a negative value or one above 8.
std::optional<GallerySlot> gallerySlotFromRawValue(long long raw);
// The two-digit slot number, "01" to "09" (a key of the default table).
std::string displayText(GallerySlot slot);
inline constexpr IntentText gallerySlotTypeName {"格子编号"};

// The parameter both intents share: show the scene in full colour even where the
// desktop would tint widgets.
inline constexpr std::string_view alwaysFullColorParameter = "alwaysFullColor";
inline constexpr IntentText alwaysFullColorTitle {"始终全彩", IntentTextTable::widgetConfiguration};

// The intent of the older configurable slot widget: the user picks the slot.
struct GalleryIntent {
    static constexpr std::string_view slotParameter = "slot";
    static constexpr IntentText title {"画廊格子"};
    static constexpr IntentText slotTitle {"格子编号"};
    // The summary is this literal followed by the slot parameter.
    static constexpr IntentText summaryPrefix {"显示格子 "};

    GallerySlot slot = GallerySlot::one;
    bool alwaysFullColor = true;

    bool operator==(const GalleryIntent&) const = default;

    // "显示格子 03" in the given language.
    std::string parameterSummary(UILanguage language) const;

    // The stored parameter values. A value left out keeps its default (a widget
    // whose configuration was never edited); a value of the wrong type or a slot
    // outside 0 to 8 means the configuration is not this intent's, as does
    // anything other than an object.
    static std::optional<GalleryIntent> fromConfiguration(const Json& values);
    Json toConfiguration() const;
};

// The intent of the nine numbered widgets, whose slot comes from the widget kind.
struct GalleryAppearanceIntent {
    static constexpr IntentText title {"小组件外观", IntentTextTable::widgetConfiguration};

    bool alwaysFullColor = true;

    bool operator==(const GalleryAppearanceIntent&) const = default;

    static std::optional<GalleryAppearanceIntent> fromConfiguration(const Json& values);
    Json toConfiguration() const;
};

} // namespace pellowmar
