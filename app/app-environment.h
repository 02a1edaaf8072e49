#pragma once
// Which outside stores the running app is wired to. The delegate keeps one for
// the life of the process; tests pass another to run the app against
// replacement stores.
#include <memory>
#include <string>

namespace pellowmar {

class Defaults;

struct PellowmarAppEnvironment {
    // The app's user defaults.
    std::shared_ptr<Defaults> defaults;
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

} // namespace pellowmar
