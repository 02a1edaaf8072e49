// The site's data script read as data, and the portrait paths it may name.
#include "tests/support/case-name.h"
#include "ui/logic/site-previews.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// The origin most cases run against: https on the bare host with -1 as its port, which is what the
// origin cases below expect a URL without a port to parse to.
const SiteOrigin site {"https", "pellowmar.dev", -1};

// One data-script case; its name is also what PrintTo writes, so a failing instance is labelled by
// its case.
struct ScriptCase {
    const char* name;
    std::string body;
    // The ids read, or none when the script is refused.
    std::optional<std::vector<std::string>> ids;
};

void PrintTo(const ScriptCase& c, std::ostream* out)
{
    *out << c.name;
}

// Lists the ids in the order the index holds its entries, so a case checks both which entries were
// read and their order.
std::vector<std::string> idsOf(const SitePreviewIndex& index)
{
    std::vector<std::string> ids;
    for (const auto& entry : index.performers)
        ids.push_back(entry.id);
    return ids;
}

// The exact assignment the cases build scripts around, spaces included; the case that drops the
// spaces expects the script to be refused.
const std::string marker = "window.PELLOWMAR = ";
// Two entries, the second with a null portrait and an unknown member, in an object with another
// unknown member; the plain case expects both unknowns to be ignored.
const std::string twoPerformers = R"({"performers": [{"id": "mira", "portrait": "/assets/performers/mira.png"},
    {"id": "aying", "portrait": null, "extra": 1}], "version": 3})";

// A script of exactly `size` bytes: padding before the marker.
std::string scriptOfSize(std::size_t size)
{
    // The tail is a one-entry script, so every script this builds reads as the single id "mira"
    // when its size is accepted.
    const std::string tail = marker + R"({"performers": [{"id": "mira"}]};)";
    // The length is 2 for the slashes, plus size minus the tail's length minus 3 of padding, plus
    // 1 for the newline, plus the tail: exactly `size`. `size` must be at least the tail's length
    // plus 3.
    return "//" + std::string(size - tail.size() - 3, 'x') + "\n" + tail;
}

class DataScripts : public testing::TestWithParam<ScriptCase> {};

TEST_P(DataScripts, ReadOrRefused)
{
    const auto index = parseDataScript(GetParam().body);
    // Whether a value came back is asserted first, so the ids are compared only when both sides
    // hold one.
    ASSERT_EQ(index.has_value(), GetParam().ids.has_value());
    if (index) {
        EXPECT_EQ(idsOf(*index), *GetParam().ids);
    }
}

using Ids = std::vector<std::string>;

// The two size cases fix the limit: 3,999,999 bytes is read and 4,000,000 is refused. Statements
// and line breaks before the marker are skipped; after the closing semicolon only line breaks may
// follow, so a trailing comment or a second marker is refused. The body must be JSON with a
// performers list whose entries each have a string id.
INSTANTIATE_TEST_SUITE_P(Cases, DataScripts,
    testing::Values(ScriptCase {"plain", marker + twoPerformers + ";", Ids {"mira", "aying"}},
        ScriptCase {"statements before and line breaks after",
            "var a = 1;\nwindow.OTHER = {};\n" + marker + twoPerformers + ";\n\n", Ids {"mira", "aying"}},
        ScriptCase {"only the first marker counts", marker + twoPerformers + ";" + marker + "{};", std::nullopt},
        ScriptCase {"empty list", marker + R"({"performers": []})" + ";\n", Ids {}},
        ScriptCase {"largest body", scriptOfSize(3'999'999), Ids {"mira"}},
        ScriptCase {"body at the limit", scriptOfSize(4'000'000), std::nullopt},
        ScriptCase {"no marker", twoPerformers + ";", std::nullopt},
        ScriptCase {"marker without its spaces", "window.PELLOWMAR=" + twoPerformers + ";", std::nullopt},
        ScriptCase {"no final semicolon", marker + twoPerformers, std::nullopt},
        ScriptCase {"comment after the semicolon", marker + twoPerformers + "; // generated", std::nullopt},
        ScriptCase {"invalid utf-8", marker + "{\"performers\": [{\"id\": \"\xff\"}]};", std::nullopt},
        ScriptCase {"code instead of json", marker + "(function(){ return {performers: []}; })();", std::nullopt},
        ScriptCase {"no performers member", marker + "{};", std::nullopt},
        ScriptCase {"an entry without id", marker + R"({"performers": [{"portrait": "/a"}]};)", std::nullopt},
        ScriptCase {"an id that is a number", marker + R"({"performers": [{"id": 7}]};)", std::nullopt}),
    test::NamedByContent());

// Portraits are kept as the script writes them, not resolved against any site, and a JSON null
// becomes nullopt.
TEST(DataScripts, PortraitsAsWrittenOrNone)
{
    const auto index = parseDataScript(marker + twoPerformers + ";");
    ASSERT_TRUE(index);
    EXPECT_EQ(index->performers[0].portrait, "/assets/performers/mira.png");
    EXPECT_EQ(index->performers[1].portrait, std::nullopt);
}

struct PortraitCase {
    const char* name;
    std::optional<std::string> portrait;
    std::optional<std::string> url;
    // Defaults to the site, so only the loopback cases name an origin of their own.
    SiteOrigin origin = site;
};

void PrintTo(const PortraitCase& c, std::ostream* out)
{
    *out << c.name;
}

class PortraitURLs : public testing::TestWithParam<PortraitCase> {};

TEST_P(PortraitURLs, AcceptedOnTheSiteUnderItsPictureFolders)
{
    EXPECT_EQ(portraitURL(GetParam().origin, GetParam().portrait), GetParam().url);
}

// The single URL that the root path, the relative path and the absolute URL on the site all
// resolve to.
const std::string mira = "https://pellowmar.dev/assets/performers/mira.png";

// Only the origin's exact scheme, host and port are accepted, with no user name, no explicit :443,
// and only under /assets/performers/ or /assets/scenes/. Dot segments, escaped or not, and spaces
// are refused, and a relative path is taken from the site's root. Query and fragment pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, PortraitURLs,
    testing::Values(PortraitCase {"none", std::nullopt, std::nullopt},
        PortraitCase {"root path", "/assets/performers/mira.png", mira},
        PortraitCase {"relative path", "assets/performers/mira.png", mira},
        PortraitCase {"scenes folder", "/assets/scenes/a.webp", "https://pellowmar.dev/assets/scenes/a.webp"},
        PortraitCase {"absolute on the site", mira, mira},
        PortraitCase {"query and fragment kept", "/assets/performers/m.png?v=2#x",
            "https://pellowmar.dev/assets/performers/m.png?v=2#x"},
        PortraitCase {"plain http", "http://pellowmar.dev/assets/performers/mira.png", std::nullopt},
        PortraitCase {"scheme in capitals", "HTTPS://pellowmar.dev/assets/performers/mira.png", std::nullopt},
        PortraitCase {"another host", "https://elsewhere.dev/assets/performers/mira.png", std::nullopt},
        PortraitCase {"network path to another host", "//elsewhere.dev/assets/performers/mira.png", std::nullopt},
        PortraitCase {"port 443", "https://pellowmar.dev:443/assets/performers/mira.png", std::nullopt},
        PortraitCase {"user name", "https://me@pellowmar.dev/assets/performers/mira.png", std::nullopt},
        PortraitCase {"another assets folder", "/assets/js/app.js", std::nullopt},
        PortraitCase {"prefix without its slash", "/assets/performersX/mira.png", std::nullopt},
        PortraitCase {"dot segments out of the folder", "/assets/performers/../js/app.js", std::nullopt},
        PortraitCase {"escaped dot segments", "/assets/performers/%2e%2e/js/app.js", std::nullopt},
        PortraitCase {"a space", "/assets/performers/a b.png", std::nullopt},
        PortraitCase {"data url", "data:image/png;base64,AAAA", std::nullopt},
        PortraitCase {"loopback site", "/assets/performers/mira.png", "http://127.0.0.1:8765/assets/performers/mira.png",
            SiteOrigin {"http", "127.0.0.1", 8765}},
        PortraitCase {"loopback site on another port", "http://127.0.0.1:9/assets/performers/mira.png", std::nullopt,
            SiteOrigin {"http", "127.0.0.1", 8765}}),
    test::NamedByContent());

// Four entries for three ids give three keys. The second mira replaces the first. aying's off-site
// portrait becomes nullopt, yet aying stays a key, as does shiyue, whose portrait is absent.
TEST(SitePortraits, TheLaterEntryOfAnIdWinsAndARefusedPortraitStaysListed)
{
    SitePreviewIndex index;
    index.performers = {{"mira", "/assets/performers/old.png"}, {"aying", "https://elsewhere.dev/a.png"},
        {"mira", "/assets/performers/mira.png"}, {"shiyue", std::nullopt}};
    const auto portraits = sitePortraits(site, index);
    ASSERT_EQ(portraits.size(), 3u);
    EXPECT_EQ(portraits.at("mira"), mira);
    EXPECT_EQ(portraits.at("aying"), std::nullopt);
    EXPECT_EQ(portraits.at("shiyue"), std::nullopt);
}

struct OriginCase {
    const char* text;
    // nullopt means the text must be refused.
    std::optional<SiteOrigin> origin;
};

void PrintTo(const OriginCase& c, std::ostream* out)
{
    *out << c.text;
}

class SiteOrigins : public testing::TestWithParam<OriginCase> {};

TEST_P(SiteOrigins, HttpsOrLoopback)
{
    EXPECT_EQ(SiteOrigin::parse(GetParam().text), GetParam().origin);
    if (GetParam().origin) {
        // Each accepted origin must also come back unchanged from a round trip through toString
        // and parse.
        EXPECT_EQ(SiteOrigin::parse(GetParam().origin->toString()), GetParam().origin);
    }
}

// The host is lowercased and one trailing slash is allowed, but a path, a user name or a written
// port 443 is refused. http passes only for the loopback hosts shown. Bracketed IPv6 loses its
// brackets and is lowercased, while empty brackets, a name in brackets, a stray bracket or a %
// suffix are refused, as is the empty string.
INSTANTIATE_TEST_SUITE_P(Cases, SiteOrigins,
    testing::Values(OriginCase {"https://pellowmar.dev", site}, OriginCase {"https://Pellowmar.DEV/", site},
        OriginCase {"https://pellowmar.dev:443", std::nullopt}, OriginCase {"http://pellowmar.dev", std::nullopt},
        OriginCase {"https://pellowmar.dev/site", std::nullopt}, OriginCase {"https://u@pellowmar.dev", std::nullopt},
        OriginCase {"http://127.0.0.1:8765", SiteOrigin {"http", "127.0.0.1", 8765}},
        OriginCase {"http://[::1]:80/", SiteOrigin {"http", "::1", 80}}, OriginCase {"ftp://127.0.0.1", std::nullopt},
        OriginCase {"https://[]", std::nullopt},
        OriginCase {"https://[site.example]", std::nullopt}, OriginCase {"https://[a[b]", std::nullopt},
        OriginCase {"https://[::1%bbbb]", std::nullopt},
        OriginCase {"https://[2001:DB8::1]", SiteOrigin {"https", "2001:db8::1", -1}},
        OriginCase {"", std::nullopt}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
