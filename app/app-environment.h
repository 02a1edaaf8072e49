#pragma once
// Which outside stores and services the running app is wired to. The delegate
// keeps one for the life of the process; tests pass another to run the app
// against replacement stores and services.
#include "updater/app-updater.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellowmar {

class AccountStore;
class ContentRemote;
class Defaults;

struct PellowmarAppEnvironment {
    // The app's user defaults.
    std::shared_ptr<Defaults> defaults;
    // The account store on the account service and the secret service. Made
    // when the launch needs it (it reads nothing then); none: the live one.
    std::function<std::unique_ptr<AccountStore>()> makeAccountStore;
    // The content service's endpoint and key: the build's, or the endpoint
    // named by PELLOWMAR_CONTENT_ENDPOINT for local runs and tests. Throws
    // when that endpoint is refused; the launch then cannot start.
    std::function<ContentRemote()> contentRemote;
    // The self-update framework; none: the portable build's.
    UpdateFrameworkFactory updateFramework;
    // The build's information keys the updater reads; none: this build's own
    // (buildInfo()).
    std::optional<BuildInfo> build;
    // Run the one-time migration of the earlier product's data, and its later
    // retirement.
    bool migrateLegacyIdentity = true;
    // The main window keeps its frame between runs.
    bool autosaveWindowFrame = true;

    // The production wiring: the app's own defaults domain.
    static PellowmarAppEnvironment live();
};

// The running build's identity, compared with the one the upgrade journal
// keeps: the source revision the build was given, else its release version
// and build number.
std::string buildVersionString();

// The build's information keys for the updater.
BuildInfo buildInfo();

} // namespace pellowmar
