#pragma once
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The locale variables that name the user's languages, as the process found them
// (no value when a variable is unset).
struct LocaleEnvironment {
    std::optional<std::string> language;   // LANGUAGE, a colon-separated priority list
    std::optional<std::string> lcAll;      // LC_ALL
    std::optional<std::string> lcMessages; // LC_MESSAGES
    std::optional<std::string> lang;       // LANG

    static LocaleEnvironment fromProcess();
};

// The preferred language identifiers the locale variables stand for, in priority
// order, as the C library picks the language of messages: the message locale is
// the first set of LC_ALL, LC_MESSAGES and LANG; LANGUAGE, when set, comes first
// unless that locale is "C" or "POSIX" (which disables it). Encodings and
// modifiers are cut off ("de_CH.UTF-8@euro" gives "de_CH"). A "C" or "POSIX"
// locale gives no identifier.
std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment);

// The user's preferred languages as the desktop session reports them. Only the
// session's locale variables are read, never the language the app itself was
// told to show, so following the system is not steered by our own override.
std::vector<std::string> systemPreferredLanguages();

} // namespace pellowmar
