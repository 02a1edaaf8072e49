#pragma once
// The performer picker's portraits from the product's web site: the site's
// data script ("assets/data.js"), which assigns one JSON object to a global
// variable, read as data (the JSON after the marker is parsed, never run), and
// the portrait paths it names, accepted only on the site itself and under the
// site's two picture folders.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The site's origin: https with one host and no port, or for local runs plain
// http on a loopback host (127.0.0.1, ::1, localhost) with its port.
struct SiteOrigin {
    std::string scheme;
    std::string host;
    int port = -1; // -1: none written

    bool operator==(const SiteOrigin&) const = default;

    // No value for anything else: another scheme, a user or password, a path
    // other than "/", a query or a fragment.
    static std::optional<SiteOrigin> parse(std::string_view text);
    // The origin of this build (PELLOWMAR_SITE_ORIGIN), replaced by the
    // environment variable of that name for local runs and tests. No value when
    // the one in force is refused: the picker then shows no site portraits.
    static std::optional<SiteOrigin> configured();

    // "https://host" or "http://127.0.0.1:8765", without a final slash.
    std::string toString() const;
};

inline constexpr std::string_view siteOriginVariable = "PELLOWMAR_SITE_ORIGIN";
inline constexpr std::string_view siteDataScriptPath = "/assets/data.js";
// A body of this many bytes or more is refused (the download stops there).
inline constexpr long long siteDataScriptLimit = 4'000'000;

// What the data script lists: performers by id with an optional portrait path
// or URL, as written. Unknown members are ignored.
struct SitePreviewIndex {
    struct Entry {
        std::string id;
        std::optional<std::string> portrait;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> performers;
};

// The index of one data script body: valid UTF-8 under the limit holding
// "window.PELLOWMAR = " followed (after trimming white space at both ends) by
// one JSON object and a final ";". Text before the first marker is ignored. No
// value for anything else.
std::optional<SitePreviewIndex> parseDataScript(std::string_view body);

// The absolute URL of one portrait path or URL, resolved against the site's
// root, or none: accepted only with the site's scheme, host and port, without
// user or password, and with a path under "/assets/scenes/" or
// "/assets/performers/" (after dot segments are resolved).
std::optional<std::string> portraitURL(const SiteOrigin& origin, const std::optional<std::string>& portrait);

// Each listed performer's portrait URL by id (a later entry of one id replaces
// an earlier one; a refused portrait leaves the id with none).
std::map<std::string, std::optional<std::string>> sitePortraits(const SiteOrigin& origin, const SitePreviewIndex& index);

} // namespace pellowmar
