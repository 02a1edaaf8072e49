/*
 * Builds the shared home the delegate tests run in, and launches delegates on it. DemoHome's
 * constructor checks the demo content, starts the content service script and reads the origin it
 * serves from its first output line, then runs one DemoDelegate launch and records whether that
 * launch installed the content. It then writes a published desktop made from the model's opening
 * draft. Each failing step stores its reason in `problem` and returns early, which leaves
 * `performer` empty, so `ready()` stays false. DemoDelegate::launch assembles fakes for the
 * environment and the shell, creates the delegate, calls applicationDidFinishLaunching and pumps
 * events until a model exists or a quit was asked for.
 */
#include "tests/app/demo-delegate.h"

#include "accounts/account-api.h"
#include "accounts/account-store.h"
#include "accounts/memory-account-credentials.h"
#include "base/json.h"
#include "content-store/content-remote.h"
#include "flow-ui/quick/content-download.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/system-services.h"
#include "store/published-desktop.h"
#include "tests/support/async-test.h"
#include "tests/support/demo-content-folder.h"

#include <QProcess>

namespace pellowmar::test {

namespace {

// The error_code overloads end the walk on a failure such as a missing folder, giving false
// instead of throwing.
bool contentInstalled(const std::filesystem::path& data)
{
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(data, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->path().filename() == "current.json")
            return true;
    }
    return false;
}

} // namespace

DemoHome::DemoHome()
{
    const std::filesystem::path site = demoContent("site");
    if (site.empty()) {
        problem = "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";
        return;
    }
    if (!std::filesystem::exists(site / "v1/manifest.json")) {
        problem = "PELLOWMAR_DEMO_CONTENT is set, but " + (site / "v1/manifest.json").string() + " is missing";
        return;
    }
    coreApplication();
    UILanguage::setCurrent(UILanguage::zh);
    service = std::make_unique<ChildProcesses>(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"));
    QProcess& served = service->start({QString::fromStdString(site.string())});
    // The service prints the origin it serves as its first line; without a line within 30 s, its
    // stderr goes into `problem`.
    if (!served.waitForReadyRead(30000)) {
        problem = "the content service did not say where it serves " + site.string() + " within 30 s: "
            + served.readAllStandardError().toStdString();
        return;
    }
    origin = QString::fromUtf8(served.readLine()).trimmed().toStdString();

    // Checked before the launch, so firstLaunchDownloaded is true only when this launch did the
    // installing.
    const bool installedBefore = contentInstalled(home / "data");
    // A local, destroyed when the constructor returns, so its delegate is gone before any test
    // launches its own.
    DemoDelegate first(*this);
    first.launch();
    PellowmarModel* model = first.delegate->model();
    if (!model) {
        problem = "the first launch on " + origin + " started no model within 60 s";
        for (const DelegateAlert& alert : first.alerts)
            problem += "; it said: " + alert.message + " " + alert.informative;
        if (const ContentDownload* download = first.delegate->initialDownload(); download && download->failed())
            problem += "; its download failed: " + download->message().toStdString();
        return;
    }
    firstLaunchDownloaded = !installedBefore && contentInstalled(home / "data");

    // The demo's opening draft fills its four cells.
    const DesktopDraft& draft = model->state().draft;
    PublishedDesktop publication;
    publication.composition = DesktopComposition {draft.performer, draft.grid, {}};
    // Takes the bank's non-empty scenes in order, at most as many as demoWidgetOrder has (4), so
    // each widget gets one scene.
    for (const auto& scene : draft.bank) {
        if (scene && publication.composition.scenes.size() < demoWidgetOrder.size())
            publication.composition.scenes.push_back(*scene);
    }
    publication.widgetOrder = demoWidgetOrder;
    model->store().writeStateFile(SharedStore::publishedDesktopName, publication.toJson().dump());
    // Assigned last: any earlier return leaves it empty and `ready()` false.
    performer = draft.performer;
}

DemoHome::~DemoHome() = default;

DemoDelegate::DemoDelegate(const DemoHome& home)
    : home_(home)
{
}

DemoDelegate::~DemoDelegate()
{
    // The delegate goes first, then the loop runs 20 ms, both before the members it was given
    // (defaults, framework) are destroyed.
    delegate.reset();
    // The delegate's objects that go later.
    runUntil([] { return false; }, std::chrono::milliseconds(20));
}

void DemoDelegate::launch(bool distributionBuild, bool desktop)
{
    PellowmarAppEnvironment environment;
    environment.defaults = defaults;
    environment.makeAccountStore = [] {
        // Account calls go to port 9 on the loopback address, never to a real account service.
        return std::make_unique<AccountStore>(AccountAPI("https://127.0.0.1:9"), std::make_shared<MemoryAccountCredentials>());
    };
    // The origin is copied into the factory, and a fixed 32-character key goes with it.
    environment.contentRemote = [origin = home_.origin] { return ContentRemote(origin, std::string(32, 'k')); };
    environment.updateFramework = fakeUpdateFrameworkFactory(framework);
    // Version 1.4.0, build 10: below the 1.4.1 build 11 that the quit tests offer.
    BuildInfo build {{"PellowmarReleaseVersion", "1.4.0"}, {"CFBundleVersion", "10"}};
    if (distributionBuild)
        build["PellowmarDistributionBuild"] = "true";
    environment.build = build;
    environment.migrateLegacyIdentity = false;
    environment.autosaveWindowFrame = false;

    DelegateShell shell;
    // The person closes each alert at once.
    shell.alert = [this](const std::string& message, const std::string& informative, const std::string&,
                      const std::function<void()>& closed) {
        alerts.push_back({message, informative});
        if (closed)
            closed();
    };
    shell.quitNow = [this] { ++quits; };
    shell.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
    shell.startRelaunchedInstance = [] {};
    // Nothing of the desktop: no capture, so no locate run starts.
    shell.systemServices = [] { return SystemServices {}; };
    shell.resourcesFolder = PELLOWMAR_UI_RESOURCES;
    shell.desktop = desktop;
    delegate = std::make_unique<PellowmarDelegate>(std::move(environment), QStringList {"pellowmar"}, std::move(shell));
    delegate->applicationDidFinishLaunching();
    // Stops on a quit too, so a launch that gives up does not wait the full 60 s.
    runUntil([&] { return delegate->model() != nullptr || quits > 0; }, std::chrono::seconds(60));
}

} // namespace pellowmar::test
