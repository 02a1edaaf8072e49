/*
 * Parses release text of the form major.minor.patch, optionally followed by "-beta.N" or "-rc.N",
 * into a ReleaseVersion, and returns nothing on any deviation. split cuts the text at a separator,
 * and parseComponent applies the digit rules to each numeric piece.
 */
#include "updater/release-version.h"

#include "base/number-text.h"

#include <string_view>
#include <vector>

namespace pellowmar {
namespace {

// Splits at every separator, keeping empty pieces.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    // Text with no separator yields one piece, the whole text; "1..2" yields "1", "" and "2".
    for (;;) {
        const auto at = text.find(separator);
        pieces.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return pieces;
        text.remove_prefix(at + 1);
    }
}

// ASCII digits only, no leading zero unless the text is exactly "0", within a
// signed 64-bit integer.
std::optional<std::int64_t> parseComponent(std::string_view text)
{
    // Rejects "", "01" and signed text such as "+1" before decimalInteger reads the digits.
    if (text.empty() || (text.size() > 1 && text.front() == '0') || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    return decimalInteger(text);
}

} // namespace

std::optional<ReleaseVersion> parseReleaseVersion(std::string_view text)
{
    const auto pieces = split(text, '-');
    // Splitting at '-' first means "1.2.3-rc.1-x" gives three pieces and is refused.
    if (pieces.size() > 2)
        return std::nullopt;
    const auto core = split(pieces[0], '.');
    if (core.size() != 3)
        return std::nullopt;
    ReleaseVersion version;
    std::int64_t* const fields[] = { &version.major, &version.minor, &version.patch };
    for (std::size_t i = 0; i < 3; ++i) {
        const auto value = parseComponent(core[i]);
        if (!value)
            return std::nullopt;
        *fields[i] = *value;
    }
    // Without a suffix, kind and number keep ReleaseVersion's defaults.
    if (pieces.size() == 1)
        return version;

    const auto suffix = split(pieces[1], '.');
    if (suffix.size() != 2)
        return std::nullopt;
    if (suffix[0] == "beta")
        version.kind = ReleaseVersion::Kind::beta;
    else if (suffix[0] == "rc")
        version.kind = ReleaseVersion::Kind::rc;
    else
        return std::nullopt;
    const auto number = parseComponent(suffix[1]);
    // The prerelease number starts at 1: "1.2.3-rc.4" parses to 1, 2, 3, rc and 4, while
    // "1.2.3-rc.0" is refused.
    if (!number || *number <= 0)
        return std::nullopt;
    version.number = *number;
    return version;
}

} // namespace pellowmar
