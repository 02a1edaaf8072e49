/*
 * Builds the production environment and derives the build's identity strings from generated build
 * constants.
 */
#include "app/app-environment.h"

#include "app/build-configuration.h"
#include "content-store/content-remote.h"
#include "packaging/update-build-configuration.h"
#include "platform/qsettings-defaults.h"

namespace pellowmar {

PellowmarAppEnvironment PellowmarAppEnvironment::live()
{
    PellowmarAppEnvironment environment;
    environment.defaults = std::make_shared<QSettingsDefaults>();
    // Deferred into a function, so ContentRemote::configured() runs, and may throw, only when the
    // launch asks for it.
    environment.contentRemote = [] { return ContentRemote::configured(); };
    return environment;
}

std::string buildVersionString()
{
    // A non-empty source revision wins; otherwise, for example, version "2.1" and build number
    // "40" give "2.1 (40)".
    if (*buildconfig::sourceRevision != '\0')
        return buildconfig::sourceRevision;
    return std::string(buildconfig::version) + " (" + buildconfig::buildNumber + ")";
}

BuildInfo buildInfo()
{
    BuildInfo info {
        {"PellowmarReleaseVersion", packaging::releaseVersion},
        {"CFBundleVersion", packaging::buildNumber},
        {"PellowmarDistributionBuild", packaging::distributionBuild ? "true" : "false"},
    };
    // The revision key is left out when no revision was given, never added with an empty value.
    if (*buildconfig::sourceRevision != '\0')
        info.emplace("PellowmarSourceRevision", buildconfig::sourceRevision);
    return info;
}

} // namespace pellowmar
