#include "platform/display-scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace pellowmar {
namespace {

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A whole number written in full, surrounding blanks allowed.
template <class T>
std::optional<T> number(std::optional<std::string_view> text)
{
    if (!text)
        return std::nullopt;
    const std::string_view digits = trimmed(*text);
    T value {};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::string> variable(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

// Xft.dpi is an integer; some desktops have written it with a fraction, which
// is rounded.
std::optional<int> resourceDpi(const std::optional<std::string>& text)
{
    if (const auto whole = number<int>(text))
        return whole;
    if (const auto fraction = number<double>(text))
        return int(std::lround(*fraction));
    return std::nullopt;
}

// The factor the session's dots per inch ask for, rounded as the policy says
// and never below 1: smaller factors do not render correctly.
double platformFactor(const DisplayScaleSettings& settings)
{
    int dpi = 96;
    if (const auto forced = number<int>(settings.fontDpi); forced && *forced > 0)
        dpi = *forced;
    else if (const auto resource = resourceDpi(settings.xftDpi); resource && *resource > 0)
        dpi = *resource;
    const double raw = dpi / 96.0;
    const std::string_view policy = settings.roundingPolicy ? trimmed(*settings.roundingPolicy) : std::string_view();
    double rounded = raw;
    if (policy == "Round")
        rounded = std::round(raw);
    else if (policy == "Ceil")
        rounded = std::ceil(raw);
    else if (policy == "Floor")
        rounded = std::floor(raw);
    else if (policy == "RoundPreferFloor")
        rounded = raw - std::floor(raw) < 0.75 ? std::floor(raw) : std::ceil(raw);
    return std::max(rounded, 1.0);
}

// "name=factor;..." entries apply to the screen of that name, bare "factor"
// entries to the screens in their order; a factor that is not a positive number
// is skipped.
std::optional<double> screenFactor(std::string_view spec, std::string_view screenName, std::size_t screenIndex)
{
    std::size_t positional = 0;
    while (!spec.empty()) {
        const auto end = spec.find(';');
        const std::string_view entry = spec.substr(0, end);
        spec = end == std::string_view::npos ? std::string_view() : spec.substr(end + 1);
        const auto equals = entry.rfind('=');
        const auto factor = number<double>(equals == std::string_view::npos ? entry : entry.substr(equals + 1));
        if (!factor || !(*factor > 0))
            continue;
        if (equals == std::string_view::npos) {
            if (positional++ == screenIndex)
                return factor;
        } else if (entry.substr(0, equals) == screenName) {
            return factor;
        }
    }
    return std::nullopt;
}

} // namespace

DisplayScaleSettings DisplayScaleSettings::fromEnvironment(std::optional<std::string> xftDpi)
{
    return {std::move(xftDpi), variable("QT_FONT_DPI"), variable("QT_ENABLE_HIGHDPI_SCALING"),
        variable("QT_SCALE_FACTOR"), variable("QT_SCREEN_SCALE_FACTORS"), variable("QT_SCALE_FACTOR_ROUNDING_POLICY")};
}

std::optional<std::string> xResourceValue(std::string_view resources, std::string_view name)
{
    while (!resources.empty()) {
        const auto end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
        const auto colon = line.find(':');
        if (colon != std::string_view::npos && trimmed(line.substr(0, colon)) == name)
            return std::string(trimmed(line.substr(colon + 1)));
    }
    return std::nullopt;
}

double displayScale(const DisplayScaleSettings& settings, std::string_view screenName, std::size_t screenIndex)
{
    double factor = 1;
    if (const auto global = number<double>(settings.scaleFactor); global && *global > 0)
        factor = *global;
    // A factor given for the screen replaces the one its dots per inch ask for.
    if (settings.screenScaleFactors)
        if (const auto own = screenFactor(*settings.screenScaleFactors, screenName, screenIndex))
            return factor * *own;
    const auto enabled = number<int>(settings.enableHighDpiScaling);
    if (!enabled || *enabled > 0)
        factor *= platformFactor(settings);
    return factor;
}

} // namespace pellowmar
