/*
 * Parses and formats HTTP dates of the fixed form "Wdy, DD Mon YYYY HH:MM:SS zone". A Scanner
 * consumes the trimmed text token by token; each reader removes only what it matched and answers
 * whether it matched. parseHttpDate calls the readers in strict order and refuses leftover text.
 * It checks the calendar date with std::chrono, then turns it into Unix seconds less the zone's
 * offset. formatHttpDate goes the other way, always writing GMT, and uses floor division so that
 * instants before 1970 land on the right day.
 */
#include "base/http-date.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace pellowmar {

namespace {

// Indexed by chrono's c_encoding, where 0 is Sunday. A parsed weekday is only matched by name and
// never checked against the date.
constexpr std::array<std::string_view, 7> weekdays {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// A name's index plus one is the chrono month number.
constexpr std::array<std::string_view, 12> months {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads the text token by token; every reader answers whether it matched.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : text_(text)
    {
    }

    bool atEnd() const { return text_.empty(); }

    bool literal(char c)
    {
        if (text_.empty() || text_.front() != c)
            return false;
        text_.remove_prefix(1);
        return true;
    }

    // Answers false when the text does not start with a space, so each separator needs at least
    // one space. A run that reaches the end is taken whole (the npos case).
    bool spaces()
    {
        const std::size_t count = text_.find_first_not_of(' ');
        if (count == 0)
            return false;
        text_.remove_prefix(count == std::string_view::npos ? text_.size() : count);
        return true;
    }

    // `min` to `max` decimal digits.
    std::optional<int> number(std::size_t min, std::size_t max)
    {
        std::size_t count = 0;
        int value = 0;
        // Takes at most `max` digits, so number(1, 2) on "067" takes "06" and leaves "7" for the
        // next reader.
        while (count < max && count < text_.size() && text_[count] >= '0' && text_[count] <= '9')
            value = value * 10 + (text_[count++] - '0');
        if (count < min)
            return std::nullopt;
        text_.remove_prefix(count);
        return value;
    }

    // The index of the name (three letters, either case) in `names`.
    template <std::size_t N>
    std::optional<int> name(const std::array<std::string_view, N>& names)
    {
        // Only the first three letters are compared, so "Sunday" leaves "day" behind, and the ','
        // that must follow then fails.
        if (text_.size() < 3)
            return std::nullopt;
        for (std::size_t i = 0; i < N; ++i) {
            bool same = true;
            for (std::size_t k = 0; k < 3; ++k)
                same = same && lower(text_[k]) == lower(names[i][k]);
            if (same) {
                text_.remove_prefix(3);
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }

    // The zone's offset east of Greenwich in seconds.
    std::optional<int> zone()
    {
        for (std::string_view named : {"GMT", "UTC"}) {
            // Compared in upper case, so "gmt" and "Utc" are accepted too.
            if (text_.size() >= 3 && upper(text_.substr(0, 3)) == named) {
                text_.remove_prefix(3);
                return 0;
            }
        }
        if (text_.empty() || (text_.front() != '+' && text_.front() != '-'))
            return std::nullopt;
        const int sign = text_.front() == '-' ? -1 : 1;
        text_.remove_prefix(1);
        const auto digits = number(4, 4);
        // Hours must be 00 to 23 and minutes 00 to 59. For example, "+0130" gives 1*3600 + 30*60 =
        // 5400.
        if (!digits || *digits / 100 > 23 || *digits % 100 > 59)
            return std::nullopt;
        return sign * (*digits / 100 * 3600 + *digits % 100 * 60);
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
    static std::string upper(std::string_view text)
    {
        std::string result(text);
        for (char& c : result)
            c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        return result;
    }

    std::string_view text_;
};

// Strips the trailing '\r' left by a header line's ending, as well as spaces and tabs at either
// end.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<Date> parseHttpDate(std::string_view text)
{
    using namespace std::chrono;
    Scanner scan(trimmed(text));
    if (!scan.name(weekdays) || !scan.literal(',') || !scan.spaces())
        return std::nullopt;
    const auto day = scan.number(1, 2);
    if (!day || !scan.spaces())
        return std::nullopt;
    const auto month = scan.name(months);
    if (!month || !scan.spaces())
        return std::nullopt;
    const auto year = scan.number(4, 4);
    if (!year || !scan.spaces())
        return std::nullopt;
    const auto hour = scan.number(2, 2);
    if (!hour || !scan.literal(':'))
        return std::nullopt;
    const auto minute = scan.number(2, 2);
    if (!minute || !scan.literal(':'))
        return std::nullopt;
    const auto second = scan.number(2, 2);
    if (!second || !scan.spaces())
        return std::nullopt;
    const auto zone = scan.zone();
    if (!zone || !scan.atEnd())
        return std::nullopt;
    // The ranges are checked only after the whole text has scanned, so a leap second of 60 is
    // refused here.
    if (*hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;

    const year_month_day date {std::chrono::year(*year), std::chrono::month(unsigned(*month + 1)),
        std::chrono::day(unsigned(*day))};
    // ok() refuses a day its month lacks, such as 31 Apr, or 29 Feb in 2023.
    if (!date.ok())
        return std::nullopt;
    const std::int64_t days = sys_days(date).time_since_epoch().count();
    // The offset is subtracted because local time is ahead by it: 08:00 +0100 is 07:00 UTC.
    const std::int64_t seconds = days * 86400 + *hour * 3600 + *minute * 60 + *second - *zone;
    return Date::fromUnixSeconds(static_cast<double>(seconds));
}

std::string formatHttpDate(Date date)
{
    using namespace std::chrono;
    const auto seconds = static_cast<std::int64_t>(std::floor(date.unixSeconds()));
    // Division that rounds toward minus infinity: seconds = -1 gives day -1 and inDay 86399, that
    // is 23:59:59 on 31 Dec 1969.
    const std::int64_t dayNumber = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const std::int64_t inDay = seconds - dayNumber * 86400;
    const sys_days day {days(dayNumber)};
    const year_month_day ymd(day);
    const weekday wd(day);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02u %s %04d %02d:%02d:%02d GMT",
        std::string(weekdays[wd.c_encoding()]).c_str(), unsigned(ymd.day()),
        std::string(months[unsigned(ymd.month()) - 1]).c_str(), int(ymd.year()), int(inDay / 3600),
        int(inDay / 60 % 60), int(inDay % 60));
    return text;
}

} // namespace pellowmar
