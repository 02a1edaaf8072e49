/*
 * Formats an instant as a medium-style calendar date for the interface language, in the given zone
 * or the user's own, and returns an empty string when the ICU locale or the format cannot be
 * created.
 */
#include "text/calendar-date.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace pellowmar {

std::string calendarDateText(double unixSeconds, UILanguage language, std::string_view timeZone)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language.rawValue()), status);
    if (U_FAILURE(status))
        return {};
    // The unique_ptr owns the format, and adoptTimeZone below hands the zone it creates over to
    // the format.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    if (!format)
        return {};
    // Without a zone of its own the format follows the user's zone (TZ, else
    // the system's).
    if (!timeZone.empty())
        format->adoptTimeZone(icu::TimeZone::createTimeZone(
            icu::UnicodeString::fromUTF8(icu::StringPiece(timeZone.data(), static_cast<int32_t>(timeZone.size())))));
    icu::UnicodeString shown;
    // ICU dates count milliseconds, so 1700000000.5 seconds becomes 1700000000500.
    format->format(static_cast<UDate>(unixSeconds * 1000.0), shown);
    std::string text;
    shown.toUTF8String(text);
    return text;
}

} // namespace pellowmar
