#pragma once
// The app's delegate on the demo content served on this machine, for tests
// that need a running model. `DemoHome` serves the content into a home folder
// of its own; its first launch finds nothing installed, downloads the content
// through the first-download screen's object and starts the model, then a
// published desktop is written for the downloaded draft. `DemoDelegate` then
// launches a fresh delegate on the installed content.
#include "app/pellowmar-delegate.h"
#include "tests/support/child-processes.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/fake-defaults.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "tests/updater/fake-update-framework.h"

#include <memory>
#include <string>
#include <vector>

namespace pellowmar::test {

// The published desktop's widgets: slots 5, 3, 0 and 1 on cells 0 to 3.
inline const std::vector<std::int64_t> demoWidgetOrder {5, 3, 0, 1};

class DemoHome {
public:
    // Serves the demo content (PELLOWMAR_DEMO_CONTENT) and runs the first
    // launch; `ready()` says whether all of it worked, and `problem` why not.
    DemoHome();
    ~DemoHome();

    bool ready() const { return !performer.empty(); }
    std::string problem;

    TempDir home;
    ScopedEnv data {"XDG_DATA_HOME", (home / "data").string()};
    ScopedEnv config {"XDG_CONFIG_HOME", (home / "config").string()};
    std::unique_ptr<ChildProcesses> service;
    std::string origin;
    // The first launch had nothing installed, ran the first download and
    // started the model on what it installed.
    bool firstLaunchDownloaded = false;
    // The draft's performer, which the published desktop shows.
    std::string performer;
};

struct DelegateAlert {
    std::string message;
    std::string informative;
};

class DemoDelegate {
public:
    explicit DemoDelegate(const DemoHome& home);
    ~DemoDelegate();

    // Launches and waits until the model runs, or the launch stopped. With
    // `desktop` the window and the status item are made.
    void launch(bool distributionBuild = false, bool desktop = false);

    std::shared_ptr<FakeDefaults> defaults = std::make_shared<FakeDefaults>();
    std::shared_ptr<FakeUpdateFrameworkState> framework = std::make_shared<FakeUpdateFrameworkState>();
    std::vector<DelegateAlert> alerts;
    int quits = 0;
    std::unique_ptr<PellowmarDelegate> delegate;

private:
    const DemoHome& home_;
};

} // namespace pellowmar::test
