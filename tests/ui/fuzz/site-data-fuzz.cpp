// Reads one body of the site's data script the way the performer picker does:
// the index it lists, then each portrait resolved against the site, over https
// and over a loopback origin of a local run. The same bytes are also read as an
// origin. Whatever the body, a portrait URL that comes out is on the site and
// under one of its two picture folders, and an origin that is accepted is
// written back as the same origin.
#include "base/url-components.h"
#include "tests/support/fuzz-files.h"
#include "ui/logic/site-previews.h"

#include <array>
#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkPortraits(const SiteOrigin& origin, const SitePreviewIndex& index)
{
    for (const auto& [id, url] : sitePortraits(origin, index)) {
        if (!url)
            continue;
        const auto parts = parseUrlComponents(*url);
        require(parts && parts->scheme == origin.scheme && !parts->user && !parts->password);
        require(parts->path.starts_with("/assets/scenes/") || parts->path.starts_with("/assets/performers/"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body = test::fuzzText(data, size);
    if (const auto index = parseDataScript(body)) {
        const std::array origins {SiteOrigin {"https", "pellowmar.dev", -1}, SiteOrigin {"http", "127.0.0.1", 8765}};
        for (const SiteOrigin& origin : origins)
            checkPortraits(origin, *index);
    }
    if (const auto origin = SiteOrigin::parse(body))
        require(SiteOrigin::parse(origin->toString()) == origin);
    return 0;
}
