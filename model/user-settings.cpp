/*
 * Declares the app's settings as UserSetting values, each pairing a key and a fallback with a
 * decode and an encode function. stored looks the key up in Defaults and decodes it, and write
 * encodes and sets it. The member templates are defined here, so each setting type is instantiated
 * explicitly below. startingLive chains two settings with the system's reduce-motion choice.
 */
#include "model/user-settings.h"

#include "store/defaults.h"
#include "store/property-list-value.h"

namespace pellowmar {

namespace {

std::optional<bool> decodeBool(const PropertyListValue& value)
{
    if (const auto* flag = value.get<bool>())
        return *flag;
    // The settings file hands booleans back as their text once the process
    // that wrote them has ended.
    if (const auto* text = value.get<std::string>()) {
        // Only the exact lowercase words count: "1" or "TRUE" read as absent, so read gives the
        // fallback.
        if (*text == "true")
            return true;
        if (*text == "false")
            return false;
    }
    return std::nullopt;
}

PropertyListValue encodeBool(const bool& value) { return PropertyListValue(value); }

std::optional<std::string> decodeString(const PropertyListValue& value)
{
    if (const auto* text = value.get<std::string>())
        return *text;
    return std::nullopt;
}

PropertyListValue encodeString(const std::string& value) { return PropertyListValue(value); }

std::optional<LanguagePreference> decodeLanguage(const PropertyListValue& value)
{
    const auto* text = value.get<std::string>();
    // Text that fromRawValue does not accept reads as absent, just like a value that is not text.
    return text ? LanguagePreference::fromRawValue(*text) : std::nullopt;
}

PropertyListValue encodeLanguage(const LanguagePreference& value) { return PropertyListValue(std::string(value.rawValue())); }

std::optional<Frequency> decodeFrequency(const PropertyListValue& value)
{
    const auto* text = value.get<std::string>();
    return text ? frequencyFromRawValue(*text) : std::nullopt;
}

PropertyListValue encodeFrequency(const Frequency& value) { return PropertyListValue(std::string(rawValue(value))); }

} // namespace

template <class T>
std::optional<T> UserSetting<T>::stored(const Defaults& defaults) const
{
    const auto value = defaults.object(key);
    // An absent key and a value that does not decode both give no value, and callers cannot tell
    // them apart.
    return value ? decode(*value) : std::nullopt;
}

template <class T>
void UserSetting<T>::write(Defaults& defaults, const T& value) const
{
    defaults.set(key, encode(value));
}

// These instantiations make the templates defined in this file available to other files; a setting
// of any other type would fail at link time.
template struct UserSetting<LanguagePreference>;
template struct UserSetting<bool>;
template struct UserSetting<Frequency>;
template struct UserSetting<std::string>;

namespace settings {
const UserSetting<LanguagePreference> language {"language", LanguagePreference::system, decodeLanguage, encodeLanguage};
const UserSetting<bool> sound {"sound", true, decodeBool, encodeBool};
const UserSetting<Frequency> frequency {"frequency", Frequency::Loop, decodeFrequency, encodeFrequency};
const UserSetting<bool> live {"live", true, decodeBool, encodeBool};
const UserSetting<bool> quiet {"quiet", false, decodeBool, encodeBool};
const UserSetting<std::string> pendingPlacement {"pendingPlacement", {}, decodeString, encodeString};
} // namespace settings

// Example: with "live" absent and "quiet" stored as true, playback starts paused; with neither
// stored, reduce motion being on also starts paused.
bool startingLive(const Defaults& defaults, bool reduceMotion)
{
    if (const auto live = settings::live.stored(defaults))
        return *live;
    if (const auto quiet = settings::quiet.stored(defaults))
        return !*quiet;
    return !reduceMotion;
}

} // namespace pellowmar
