#include "text/copy.h"

#include <unicode/formattedvalue.h>
#include <unicode/locid.h>
#include <unicode/measunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdlib>

namespace pellowmar {

namespace {

struct ByteUnit {
    icu::MeasureUnit (*unit)();
    int fractionDigits;
    // ICU has no exabyte of its own: the value is formatted as petabytes and the
    // unit's symbol then takes the exa prefix in place of the peta one.
    bool exa = false;
};

// File sizes count in powers of 1000, as file managers show them. Larger units
// carry more fraction digits so that a size a user compares keeps its meaning
// ("1.25 GB" rather than "1 GB"). A 64-bit count reaches 9.22 EB.
const ByteUnit byteUnits[] = {
    {icu::MeasureUnit::getByte, 0},
    {icu::MeasureUnit::getKilobyte, 0},
    {icu::MeasureUnit::getMegabyte, 1},
    {icu::MeasureUnit::getGigabyte, 2},
    {icu::MeasureUnit::getTerabyte, 2},
    {icu::MeasureUnit::getPetabyte, 2},
    {icu::MeasureUnit::getPetabyte, 2, true},
};
constexpr std::size_t byteUnitCount = sizeof byteUnits / sizeof byteUnits[0];

// Turns the petabyte symbol of a formatted size ("PB", "Po") into the exabyte
// one ("EB", "Eo"): every locale we speak writes the two alike but for the
// prefix letter. Only the unit's own field is touched.
void useExaPrefix(const icu::number::FormattedNumber& formatted, icu::UnicodeString& text, UErrorCode& status)
{
    icu::ConstrainedFieldPosition position;
    position.constrainField(UFIELD_CATEGORY_NUMBER, UNUM_MEASURE_UNIT_FIELD);
    while (formatted.nextPosition(position, status)) {
        for (int32_t i = position.getStart(); i < position.getLimit(); ++i) {
            if (text.charAt(i) == u'P') {
                text.setCharAt(i, u'E');
                return;
            }
        }
    }
}

double roundedTo(double value, int fractionDigits)
{
    const double scale = std::pow(10.0, fractionDigits);
    return std::round(value * scale) / scale; // halves away from zero
}

} // namespace

std::string Copy::byteCount(std::int64_t bytes) const
{
    const double magnitude = std::fabs(static_cast<double>(bytes));
    std::size_t unitIndex = 0;
    double scaled = magnitude;
    while (unitIndex + 1 < byteUnitCount && roundedTo(scaled, byteUnits[unitIndex].fractionDigits) >= 1000.0) {
        scaled /= 1000.0;
        ++unitIndex;
    }
    const ByteUnit& unit = byteUnits[unitIndex];
    const double value = bytes < 0 ? -scaled : scaled;

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(std::string(language.rawValue()), status);
    if (U_FAILURE(status))
        return std::to_string(bytes) + " B";
    // Plain bytes are spelled out ("0 bytes", "1 byte"): the short symbol alone
    // reads oddly for small counts.
    const auto formatter = icu::number::NumberFormatter::withLocale(locale)
                               .unit(unit.unit())
                               .unitWidth(unitIndex == 0 ? UNUM_UNIT_WIDTH_FULL_NAME : UNUM_UNIT_WIDTH_SHORT)
                               .precision(icu::number::Precision::maxFraction(unit.fractionDigits))
                               .roundingMode(UNUM_ROUND_HALFUP);
    const icu::number::FormattedNumber formatted = formatter.formatDouble(value, status);
    icu::UnicodeString shown = formatted.toString(status);
    if (unit.exa && U_SUCCESS(status))
        useExaPrefix(formatted, shown, status);
    if (U_FAILURE(status))
        return std::to_string(bytes) + " B";
    std::string text;
    shown.toUTF8String(text);
    return text;
}

} // namespace pellowmar
