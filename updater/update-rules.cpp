/*
 * Applies the app's self-update version rules: reading a feed item's build number, choosing the
 * pre-release channels a running version may see, deciding whether an offered item is refused, and
 * forming the version text shown to the user. Versions are compared through parseReleaseVersion,
 * so a running version that does not parse sees beta and rc but has every item refused.
 */
#include "updater/update-rules.h"

#include "base/number-text.h"
#include "text/copy.h"
#include "updater/release-version.h"


namespace pellowmar {

// A build string that is not a decimal integer counts as 0, so it never passes the newer-build
// test against a running build of 0 or more.
std::int64_t updateBuild(std::string_view buildString) { return decimalInteger(buildString).value_or(0); }

std::set<std::string> allowedUpdateChannels(std::string_view currentVersion)
{
    const auto running = parseReleaseVersion(currentVersion);
    if (running && !running->isPrerelease())
        return {};
    return { "beta", "rc" };
}

std::optional<UpdateError> updateRefusal(const RunningApp& app, const UpdateItem& item, UILanguage language)
{
    const auto refuse = [&] {
        return UpdateError { appUpdateErrorDomain, updateRefusedErrorCode,
            Copy::text("更新版本不适用于当前 App。", language) };
    };
    if (!app.distributionBuild)
        return refuse();
    const auto running = parseReleaseVersion(app.version);
    const auto candidate = parseReleaseVersion(item.displayVersion);
    if (!running || !candidate)
        return refuse();
    // Example: running 1.2.0-beta.3, build 40, accepts 1.2.0, build 41. Running 1.2.0 refuses
    // 1.3.0-rc.1, because channelFits is false when a final release is offered a pre-release.
    const bool newer = *running < *candidate;
    const bool newerBuild = app.build < updateBuild(item.buildString);
    const bool channelFits = running->isPrerelease() || !candidate->isPrerelease();
    if (newer && newerBuild && channelFits)
        return std::nullopt;
    return refuse();
}

std::string displayVersion(const RunningApp& app, UILanguage language)
{
    if (app.distributionBuild)
        return app.version;
    std::string text = Copy::text("本地开发版", language);
    // The separator is added only after non-empty local-build text, so a revision alone stands
    // without it.
    if (!app.sourceRevision.empty()) {
        if (!text.empty())
            text += " · ";
        text += app.sourceRevision;
    }
    return text;
}

} // namespace pellowmar
