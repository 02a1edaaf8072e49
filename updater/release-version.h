#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pellowmar {

// A release version "major.minor.patch", optionally followed by "-beta.N" or
// "-rc.N". Ordered by (major, minor, patch, kind, number) with beta < rc < final,
// so 1.2.0-beta.3 < 1.2.0-rc.1 < 1.2.0 < 1.2.1-beta.1.
struct ReleaseVersion {
    // Declaration order is the rank used when comparing.
    enum class Kind : std::uint8_t { beta, rc, final };

    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;
    Kind kind = Kind::final;
    // Positive for beta and rc, 0 for a final release.
    std::int64_t number = 0;

    bool isPrerelease() const { return kind != Kind::final; }

    friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
    friend bool operator==(const ReleaseVersion&, const ReleaseVersion&) = default;
};

// Strict: no spaces, no leading zeros, lower-case labels only, numbers that fit
// a signed 64-bit integer, a pre-release number above 0.
std::optional<ReleaseVersion> parseReleaseVersion(std::string_view text);

} // namespace pellowmar
