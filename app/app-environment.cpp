#include "app/app-environment.h"

#include "app/build-configuration.h"
#include "platform/qsettings-defaults.h"

namespace pellowmar {

PellowmarAppEnvironment PellowmarAppEnvironment::live()
{
    PellowmarAppEnvironment environment;
    environment.defaults = std::make_shared<QSettingsDefaults>();
    return environment;
}

std::string buildVersionString()
{
    if (*buildconfig::sourceRevision != '\0')
        return buildconfig::sourceRevision;
    return std::string(buildconfig::version) + " (" + buildconfig::buildNumber + ")";
}

} // namespace pellowmar
