// Reads one update feed the way the portable update framework does: the items
// for this platform, then for each what the choice of an update asks of it
// (its release version, its build, the app's refusal, its download address)
// and its release signature checked against a key. Whatever the text, the feed is
// either refused with a reason in the log or gives only well-formed items of
// this platform, and no check fails in another way.
#include "platform/portable-update-framework.h"
#include "platform/portable-update-signature.h"
#include "platform/update-feed.h"
#include "tests/support/fuzz-files.h"
#include "updater/release-version.h"
#include "updater/update-rules.h"

#include <QUrl>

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

// Any valid Ed25519 public key: no signature in a feed was made by it.
constexpr std::string_view publicKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

void judge(const UpdateFeedItem& entry)
{
    require(entry.size > 0);
    require(entry.sha256.size() == 64);
    (void)parseReleaseVersion(entry.item.displayVersion);
    (void)allowedUpdateChannels(entry.item.displayVersion);
    (void)updateBuild(entry.item.buildString);
    constexpr std::array<std::string_view, 3> running {"1.4.0", "1.5.0-beta.2", "9223372036854775807.0.0"};
    for (const std::string_view version : running) {
        const RunningApp app {std::string(version), 10, true, {}};
        if (!updateRefusal(app, entry.item, UILanguage::en)) {
            require(*parseReleaseVersion(app.version) < *parseReleaseVersion(entry.item.displayVersion));
            require(app.build < updateBuild(entry.item.buildString));
        }
    }
    (void)isAllowedUpdateUrl(QUrl(QString::fromStdString(entry.url)));
    require(!hasValidReleaseSignature(entry, publicKey));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = test::fuzzText(data, size);
    std::vector<std::string> log;
    const auto items = parseUpdateFeed(text, currentUpdatePlatform(), log);
    if (!items) {
        require(!log.empty());
        return 0;
    }
    for (const UpdateFeedItem& entry : *items) {
        require(entry.platform == currentUpdatePlatform());
        judge(entry);
    }
    return 0;
}
