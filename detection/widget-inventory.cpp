/*
 * Turns the widget host's reports into configured widgets carrying a 0-based slot and a family,
 * then checks them against the grid. A gallery widget takes its slot from its configuration's
 * intent; a slot-kind widget takes the number after the kind prefix, minus one. validateInventory
 * consumes configuredWidgets' output, and the diagnostics record reuses the same conversion.
 */
#include "detection/widget-inventory.h"

#include "base/json.h"
#include "detection/gallery-alignment-error.h"
#include "detection/gallery-intents.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <set>

namespace pellowmar {

std::optional<WidgetFamily> widgetFamilyFromName(std::string_view name)
{
    if (name == "small")
        return WidgetFamily::small;
    if (name == "medium")
        return WidgetFamily::medium;
    if (name == "large")
        return WidgetFamily::large;
    if (name == "extraLarge")
        return WidgetFamily::extraLarge;
    return std::nullopt;
}

namespace {

    // A whole base-10 integer in the signed 64-bit range with one optional sign.
    std::optional<std::int64_t> wholeInteger(std::string_view text)
    {
        // std::from_chars accepts a leading minus but not a plus, so one plus is stripped here:
        // "+7" gives 7, while "++7" and "+-7" are refused.
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
            if (!text.empty() && (text.front() == '+' || text.front() == '-'))
                return std::nullopt;
        }
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Empty text, a value outside the int64 range and trailing characters all give nothing.
        if (text.empty() || error != std::errc() || end != text.data() + text.size())
            return std::nullopt;
        return value;
    }

} // namespace

std::optional<ConfiguredWidget> ConfiguredWidget::from(const WidgetInfo& widget)
{
    std::string_view kind = widget.kind;
    ConfiguredWidget configured;
    configured.family = widget.family;
    // A gallery widget is kept even when its configuration yields no intent, just without an
    // identity.
    if (kind == galleryWidgetKind) {
        if (const auto intent = GalleryIntent::fromConfiguration(widget.configuration))
            configured.identity = rawValue(intent->slot);
        return configured;
    }
    if (!kind.starts_with(gallerySlotWidgetKindPrefix))
        return std::nullopt;
    // Example: "PellowmarGallerySlot3" leaves "3", which becomes identity 2; a suffix that is not
    // a whole number leaves the widget without an identity.
    kind.remove_prefix(gallerySlotWidgetKindPrefix.size());
    // No range check here: a kind numbered 0 or 12 stands for slot -1 or 11,
    // which the grid checks refuse later. The one number whose predecessor does
    // not exist names no slot rather than overflowing.
    if (const auto number = wholeInteger(kind); number && *number != INT64_MIN)
        configured.identity = *number - 1;
    return configured;
}

std::vector<ConfiguredWidget> configuredWidgets(const std::vector<WidgetInfo>& widgets)
{
    std::vector<ConfiguredWidget> configured;
    for (const WidgetInfo& widget : widgets) {
        if (auto c = ConfiguredWidget::from(widget))
            configured.push_back(*c);
    }
    return configured;
}

std::vector<std::int64_t> validateInventory(const std::vector<ConfiguredWidget>& widgets, int rows, int columns)
{
    // Duplicates collapse in the set, so two widgets both at slot 2 count once and can raise
    // Fewer.
    int unnumbered = 0;
    std::set<std::int64_t> slotSet;
    std::set<int> families;
    for (const ConfiguredWidget& widget : widgets) {
        if (!widget.identity)
            ++unnumbered;
        else
            slotSet.insert(*widget.identity);
        families.insert(widget.family);
    }
    if (unnumbered > 0)
        throw GalleryAlignmentError(GalleryAlignmentError::Unnumbered {unnumbered});

    // With zero cells and no widgets the counts agree, but the empty family set then fails the
    // square check.
    const int expected = rows * columns;
    const int count = static_cast<int>(slotSet.size());
    if (expected < count)
        throw GalleryAlignmentError(GalleryAlignmentError::Extra {expected, count});
    if (expected > count)
        throw GalleryAlignmentError(GalleryAlignmentError::Fewer {expected, count});

    const bool square = families.size() == 1
        && (*families.begin() == static_cast<int>(WidgetFamily::small)
            || *families.begin() == static_cast<int>(WidgetFamily::large));
    if (!square)
        throw GalleryAlignmentError(GalleryAlignmentError::Size {});
    return {slotSet.begin(), slotSet.end()};
}

Json WidgetDiagnostics::record(const WidgetInfo& widget)
{
    Json record = Json::object();
    record["kind"] = widget.kind;
    record["family"] = widget.family;
    const auto configured = ConfiguredWidget::from(widget);
    // A widget of another kind and an unreadable number both record a null identity.
    if (configured && configured->identity)
        record["identity"] = *configured->identity;
    else
        record["identity"] = nullptr;
    record["configuration"] = widget.debugDescription;
    return record;
}

} // namespace pellowmar
