/*
 * Converts the gallery intents to and from their JSON configuration and builds their display texts
 * through the translation tables. Reading is strict about types: a key that is present with the
 * wrong type rejects the whole configuration, while a missing key keeps its default. Writing
 * always emits every key, so a written configuration reads back equal.
 */
#include "detection/gallery-intents.h"

#include "base/json.h"
#include "text/copy.h"


namespace pellowmar {

std::string IntentText::localized(UILanguage language) const
{
    // Both tables are part of the built-in translations.
    return Copy::text(key, language);
}

std::optional<GallerySlot> gallerySlotFromRawValue(long long raw)
{
    // Raw values 0 to 8 map to slots one through nine; 9 or -1 gives none.
    if (raw < 0 || raw > 8)
        return std::nullopt;
    return static_cast<GallerySlot>(raw);
}

std::string displayText(GallerySlot slot)
{
    // The raw value plus one, behind a literal leading zero: slot three (raw 2) gives "03".
    return "0" + std::to_string(rawValue(slot) + 1);
}

std::string GalleryIntent::parameterSummary(UILanguage language) const
{
    // The number is also looked up as a translation key, since displayText yields one.
    return summaryPrefix.localized(language) + Copy::text(displayText(slot), language);
}

namespace {

    // Reads an optional Bool parameter; false when present with another type.
    bool readFlag(const Json& values, std::string_view name, bool& flag)
    {
        const auto found = values.find(name);
        // An absent key succeeds and leaves `flag` untouched, so the caller's default stays.
        if (found == values.end())
            return true;
        if (!found->is_boolean())
            return false;
        flag = found->get<bool>();
        return true;
    }

} // namespace

std::optional<GalleryIntent> GalleryIntent::fromConfiguration(const Json& values)
{
    if (!values.is_object())
        return std::nullopt;
    GalleryIntent intent;
    if (const auto found = values.find(slotParameter); found != values.end()) {
        // Only an integer JSON number is accepted; a string or a fractional number rejects the
        // configuration.
        if (!found->is_number_integer())
            return std::nullopt;
        const auto slot = gallerySlotFromRawValue(found->get<long long>());
        if (!slot)
            return std::nullopt;
        intent.slot = *slot;
    }
    if (!readFlag(values, alwaysFullColorParameter, intent.alwaysFullColor))
        return std::nullopt;
    return intent;
}

Json GalleryIntent::toConfiguration() const
{
    // Both keys are written even when they hold their defaults.
    Json values = Json::object();
    values[std::string(slotParameter)] = rawValue(slot);
    values[std::string(alwaysFullColorParameter)] = alwaysFullColor;
    return values;
}

std::optional<GalleryAppearanceIntent> GalleryAppearanceIntent::fromConfiguration(const Json& values)
{
    if (!values.is_object())
        return std::nullopt;
    GalleryAppearanceIntent intent;
    if (!readFlag(values, alwaysFullColorParameter, intent.alwaysFullColor))
        return std::nullopt;
    return intent;
}

Json GalleryAppearanceIntent::toConfiguration() const
{
    Json values = Json::object();
    values[std::string(alwaysFullColorParameter)] = alwaysFullColor;
    return values;
}

} // namespace pellowmar
