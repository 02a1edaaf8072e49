#pragma once
// The user defaults the model reads and writes, each declared once with its
// key, its default and how a stored value is read, so that a value of the
// wrong kind reads as the default and never stops anything.
#include "model/app-enums.h"
#include "text/language-preference.h"

#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

class Defaults;
struct PropertyListValue;

template <class T>
struct UserSetting {
    std::string_view key;
    T fallback;
    std::optional<T> (*decode)(const PropertyListValue&);
    PropertyListValue (*encode)(const T&);

    // The stored value when it reads as a T.
    std::optional<T> stored(const Defaults& defaults) const;
    T read(const Defaults& defaults) const { return stored(defaults).value_or(fallback); }
    void write(Defaults& defaults, const T& value) const;
};

namespace settings {
// "system" or a language code; anything else is `system`.
extern const UserSetting<LanguagePreference> language;
// A boolean; absent or anything else is on.
extern const UserSetting<bool> sound;
// "loop", "1m", "5m" or "15m"; anything else is `loop`.
extern const UserSetting<Frequency> frequency;
// The user's play or pause choice. Its default depends on "quiet" and the
// system's reduce-motion setting (see startingLive).
extern const UserSetting<bool> live;
// The earlier name of the pause choice, read only while "live" is absent.
extern const UserSetting<bool> quiet;
// The revision of the publication whose widgets are still being placed.
extern const UserSetting<std::string> pendingPlacement;
} // namespace settings

// "live" when stored, else the opposite of "quiet" when that is stored, else
// playing unless the system asks to reduce motion.
bool startingLive(const Defaults& defaults, bool reduceMotion);

} // namespace pellowmar
