/*
 * Derives the ordered list of preferred language identifiers from the locale variables as the C
 * library reads them. The first non-empty of LC_ALL, LC_MESSAGES and LANG is the message locale.
 * The entries of LANGUAGE come first and the message locale comes last, each cut down to language
 * and region. A C or POSIX message locale, or no locale at all, gives an empty list.
 */
#include "text/preferred-languages.h"

#include <cstdlib>
#include <string_view>

namespace pellowmar {

namespace {

std::optional<std::string> variable(const char* name)
{
    // An unset variable is nullopt, while a set but empty one is kept as "". isSet treats both
    // alike.
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

bool isSet(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

// "de_CH.UTF-8@euro" -> "de_CH"
std::string localeIdentifier(std::string_view locale)
{
    // With no '.' or '@', npos keeps the whole string.
    const auto end = locale.find_first_of(".@");
    return std::string(locale.substr(0, end));
}

bool isPortableLocale(std::string_view locale)
{
    const std::string identifier = localeIdentifier(locale);
    return identifier == "C" || identifier == "POSIX";
}

} // namespace

LocaleEnvironment LocaleEnvironment::fromProcess()
{
    return {variable("LANGUAGE"), variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG")};
}

std::vector<std::string> preferredLanguages(const LocaleEnvironment& environment)
{
    std::string messageLocale;
    // LC_ALL outranks LC_MESSAGES, which outranks LANG. An empty value is skipped as if unset.
    for (const auto* candidate : {&environment.lcAll, &environment.lcMessages, &environment.lang}) {
        if (isSet(*candidate)) {
            messageLocale = **candidate;
            break;
        }
    }
    // In the portable locale the program shows untranslated texts, so LANGUAGE is not consulted
    // either.
    if (!messageLocale.empty() && isPortableLocale(messageLocale))
        return {};

    std::vector<std::string> identifiers;
    auto add = [&](std::string_view entry) {
        std::string identifier = localeIdentifier(entry);
        // Empty entries (as in "fr::de") and C or POSIX entries are skipped, and a repeat keeps
        // only its first place.
        if (identifier.empty() || isPortableLocale(identifier))
            return;
        for (const auto& existing : identifiers) {
            if (existing == identifier)
                return;
        }
        identifiers.push_back(std::move(identifier));
    };
    // The C library ignores LANGUAGE when no locale is set at all, because the
    // program then runs in the "C" locale.
    if (!messageLocale.empty() && isSet(environment.language)) {
        std::string_view list = *environment.language;
        // Splits the colon list. For example, LANGUAGE "fr:de_CH.UTF-8" with LANG "de_CH.UTF-8"
        // gives ["fr", "de_CH"], because the final de_CH is a duplicate.
        while (!list.empty()) {
            const auto colon = list.find(':');
            add(list.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            list.remove_prefix(colon + 1);
        }
    }
    if (!messageLocale.empty())
        add(messageLocale);
    return identifiers;
}

std::vector<std::string> systemPreferredLanguages()
{
    // Reads the variables fresh on each call, so a change to the environment shows on the next
    // call.
    return preferredLanguages(LocaleEnvironment::fromProcess());
}

} // namespace pellowmar
