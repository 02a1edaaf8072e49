// The launch sequence without a desktop: the steps that end in the
// start-failure alert, the relaunch when the run's language is not the
// preferred one, and what the launch does with the content it finds.
#include "accounts/account-api.h"
#include "accounts/account-store.h"
#include "accounts/memory-account-credentials.h"
#include "app/launch-content.h"
#include "app/pellowmar-delegate.h"
#include "base/file.h"
#include "content-store/content-library.h"
#include "content-store/content-remote.h"
#include "content-store/content-store-lock.h"
#include "content/product-error.h"
#include "flow-ui/quick/content-download.h"
#include "model/system-services.h"
#include "model/user-settings.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/fake-defaults.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <functional>
#include <map>

#include <sys/inotify.h>
#include <unistd.h>

namespace pellowmar {
namespace {

struct Alert {
    std::string message;
    std::string informative;
    std::string button;
};

class DelegateLaunch : public testing::Test {
protected:
    DelegateLaunch()
        : data("XDG_DATA_HOME", (folder / "data").string())
        , config("XDG_CONFIG_HOME", (folder / "config").string())
    {
        test::coreApplication();
        UILanguage::setCurrent(UILanguage::zh);
        std::filesystem::create_directories(folder / "resources");
        defaults = std::make_shared<test::FakeDefaults>();
        // The cases read the source texts, whatever this machine's locale.
        settings::language.write(*defaults, LanguagePreference::zh);
    }

    PellowmarAppEnvironment environment()
    {
        PellowmarAppEnvironment environment;
        environment.defaults = defaults;
        environment.makeAccountStore = [] {
            return std::make_unique<AccountStore>(AccountAPI("https://127.0.0.1:9"),
                std::make_shared<MemoryAccountCredentials>());
        };
        environment.contentRemote = [] { return ContentRemote("http://127.0.0.1:9", std::string(32, 'k')); };
        environment.migrateLegacyIdentity = false;
        environment.autosaveWindowFrame = false;
        return environment;
    }

    DelegateShell shell()
    {
        DelegateShell shell;
        // The person closes each alert at once, unless the case keeps it open.
        shell.alert = [this](const std::string& message, const std::string& informative, const std::string& button,
                          const std::function<void()>& closed) {
            alerts.push_back({message, informative, button});
            if (closed && closesAlerts)
                closed();
        };
        shell.quitNow = [this] { ++quits; };
        shell.sleep = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; };
        shell.startRelaunchedInstance = [this] { ++relaunches; };
        shell.systemServices = [] { return SystemServices {}; };
        shell.resourcesFolder = resources;
        shell.desktop = false;
        return shell;
    }

    void launch(QStringList arguments = {"pellowmar"})
    {
        delegate = std::make_unique<PellowmarDelegate>(environment(), arguments, shell());
        bool finished = false;
        QObject::connect(delegate.get(), &PellowmarDelegate::launchFinished, [&finished] { finished = true; });
        delegate->applicationDidFinishLaunching();
        EXPECT_TRUE(test::runUntil([&] { return finished || quits > 0; }));
    }

    // A first download of "alpha" and "beta" (with "alpha" complete) into
    // the store; the version's folder.
    std::filesystem::path download()
    {
        test::TempDir published;
        test::FakeContentService service(published.path());
        test::publishContentVersion(published.path(), test::versionFiles(), "0123abcd");
        ContentLibrary library(SharedStore::appGroup(), ContentRemote(service.endpoint(), test::testContentKey()));
        EXPECT_EQ(test::runTask(library.sync("alpha", false, {}, {})), "0123abcd");
        return library.storeFolder() / "0123abcd";
    }

    void expectStartFailure(const std::string& description)
    {
        ASSERT_EQ(alerts.size(), 1U);
        EXPECT_EQ(alerts[0].message, "pellowmar 暂时无法打开");
        EXPECT_EQ(alerts[0].informative, description);
        EXPECT_EQ(alerts[0].button, "退出");
        EXPECT_EQ(quits, 1);
    }

    test::TempDir folder;
    std::filesystem::path resources = folder / "resources";
    test::ScopedEnv data;
    test::ScopedEnv config;
    std::shared_ptr<test::FakeDefaults> defaults;
    std::vector<Alert> alerts;
    bool closesAlerts = true;
    int quits = 0;
    int relaunches = 0;
    std::unique_ptr<PellowmarDelegate> delegate;
};

TEST_F(DelegateLaunch, MissingResourcesStopTheLaunch)
{
    std::filesystem::remove(folder / "resources");
    launch();
    expectStartFailure(ProductError::invalidContent().description());
    EXPECT_EQ(delegate->updater(), nullptr);
}

// A start that fails before the launch reaches its language step (here: no
// place for the store) already speaks the language the preference stands for:
// the user's choice, else the desktop's preferred languages, else English.
struct EarlyLanguage {
    const char* name;
    LanguagePreference preference;
    std::optional<std::string> languageList; // LANGUAGE
    std::string locale; // LANG
    UILanguage expected;
};
void PrintTo(const EarlyLanguage& early, std::ostream* out) { *out << early.name; }

class EarlyStartFailure : public DelegateLaunch, public testing::WithParamInterface<EarlyLanguage> { };

TEST_P(EarlyStartFailure, SpeaksTheLanguageThePreferenceStandsFor)
{
    const EarlyLanguage& early = GetParam();
    const test::ScopedEnv all("LC_ALL", std::nullopt);
    const test::ScopedEnv messages("LC_MESSAGES", std::nullopt);
    const test::ScopedEnv locale("LANG", early.locale);
    const test::ScopedEnv languages("LANGUAGE", early.languageList);
    settings::language.write(*defaults, early.preference);
    const test::ScopedEnv relative("XDG_DATA_HOME", "not/absolute");
    const test::ScopedEnv noHome("HOME", "relative-home");
    launch();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(UILanguage::current(), early.expected);
    EXPECT_EQ(alerts[0].message, Copy::text("pellowmar 暂时无法打开", early.expected));
    EXPECT_EQ(alerts[0].button, Copy::text("退出", early.expected));
    EXPECT_EQ(alerts[0].informative, ProductError::storageUnavailable().description());
    EXPECT_EQ(quits, 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, EarlyStartFailure,
    testing::Values(
        EarlyLanguage {"French desktop", LanguagePreference::system, std::nullopt, "fr_FR.UTF-8", UILanguage::fr},
        EarlyLanguage {
            "LANGUAGE list before the locale", LanguagePreference::system, "pt:ja:fr", "fr_FR.UTF-8", UILanguage::ja},
        EarlyLanguage {
            "Hong Kong desktop", LanguagePreference::system, std::nullopt, "zh_HK.UTF-8", UILanguage::zhHant},
        EarlyLanguage {"no supported language", LanguagePreference::system, "pt_BR", "pt_BR.UTF-8", UILanguage::en},
        EarlyLanguage {"C locale", LanguagePreference::system, std::nullopt, "C.UTF-8", UILanguage::en},
        EarlyLanguage {
            "English chosen on a French desktop", LanguagePreference::en, std::nullopt, "fr_FR.UTF-8", UILanguage::en}),
    test::NamedByContent());

TEST_F(DelegateLaunch, APreviousProcessThatNeverEndsStopsTheLaunch)
{
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    launch({"pellowmar", "--relaunch-after-process", QString::number(child.processId())});
    child.kill();
    child.waitForFinished();
    expectStartFailure("无法载入应用，因为它已损坏或缺少必要的资源。");
}

TEST_F(DelegateLaunch, AStoreAnotherProcessHoldsStopsTheLaunchBeforeItsHousekeeping)
{
    const SharedStore store = SharedStore::appGroup();
    // Another app's download in progress, which housekeeping would remove.
    const auto staging = ContentLibrary(store).makeStagingDirectory();
    std::filesystem::create_directories(staging);
    const ContentStoreLock other(store);
    launch();
    expectStartFailure(ContentStoreInUse().description());
    EXPECT_EQ(delegate->updater(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(staging));
}

// The start-failure alert asks for the quit when the person closes it; a quit
// asked for while it is still open (the session's logout, a quit signal) is
// not held up by it.
TEST_F(DelegateLaunch, AQuitWhileTheStartFailureAlertIsOpenEndsTheApp)
{
    closesAlerts = false;
    const ContentStoreLock other(SharedStore::appGroup());
    launch();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(quits, 0) << "the alert is still open";
    delegate->requestQuit();
    EXPECT_EQ(quits, 1);
}

TEST_F(DelegateLaunch, AFrenchPreferenceUnderAnEnglishRunRelaunches)
{
    settings::language.write(*defaults, LanguagePreference::fr);
    launch({"pellowmar", "--ui-language", "en"});
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(alerts.empty());
    // Nothing of the running app was made in this process.
    EXPECT_EQ(delegate->updater(), nullptr);
    EXPECT_EQ(delegate->model(), nullptr);
    EXPECT_EQ(UILanguage::current(), UILanguage::fr);
}

TEST_F(DelegateLaunch, WithoutContentTheFirstDownloadStartsInsteadOfTheModel)
{
    launch();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_NE(delegate->updater(), nullptr);
    EXPECT_EQ(delegate->model(), nullptr);
    // Without a model the status menu offers the window and quitting.
    ASSERT_FALSE(delegate->statusRows().empty());
    EXPECT_EQ(delegate->statusRows().front().action, MenuAction::show);
    // The screen's download finds no content service and says so; nothing is
    // retried by itself.
    ContentDownload* download = delegate->initialDownload();
    ASSERT_NE(download, nullptr);
    ASSERT_TRUE(test::runUntil([&] { return download->failed(); }));
    EXPECT_FALSE(download->message().isEmpty());
    EXPECT_FALSE(download->attempt().isRunning());
    EXPECT_EQ(delegate->model(), nullptr);
}

TEST_F(DelegateLaunch, QuitWithNothingToInstallEndsAtOnce)
{
    launch();
    delegate->requestQuit();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(delegate->preparingTermination());
}

// What the launch does with the content version it finds, over a store that
// a first download of "alpha" and "beta" (with "alpha" complete) filled.
struct LaunchDecisionCase {
    const char* name;
    bool downloaded = true;
    std::function<void(const SharedStore&, const std::filesystem::path& version)> arrange;
    bool modelStarts = false;
    bool contentKept = false;
};

void PrintTo(const LaunchDecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

class LaunchDecision : public DelegateLaunch, public testing::WithParamInterface<LaunchDecisionCase> { };

TEST_P(LaunchDecision, StartsTheModelOnlyOnContentThatServesTheLaunch)
{
    const LaunchDecisionCase& c = GetParam();
    resources = PELLOWMAR_UI_RESOURCES;
    std::filesystem::path version;
    if (c.downloaded) {
        version = download();
        if (c.arrange)
            c.arrange(SharedStore::appGroup(), version);
    }
    launch();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(delegate->model() != nullptr, c.modelStarts);
    EXPECT_EQ(delegate->initialDownload() == nullptr, c.modelStarts);
    if (c.downloaded) {
        const ContentLibrary reader(SharedStore::appGroup());
        EXPECT_EQ(std::filesystem::exists(version), c.contentKept);
        EXPECT_EQ(reader.readPointer(ContentLibrary::currentPointerName).has_value(), c.contentKept);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchDecision,
    testing::Values(LaunchDecisionCase {"usableContent", true, {}, true, true},
        LaunchDecisionCase {"noContent", false, {}, false, false},
        // The published desktop's performer has no complete files here: the
        // first download completes it.
        LaunchDecisionCase {"contentThatCannotServeTheLaunch", true,
            [](const SharedStore& store, const std::filesystem::path&) { test::publishDesktop(store, "beta", 2); },
            false, true},
        // Every file is there, but the performer's sprites do not load.
        LaunchDecisionCase {"contentTheModelRefusesIsDiscarded", true,
            [](const SharedStore&, const std::filesystem::path& version) {
                writeFileAtomically(version / "alpha-sprite" / "manifest.json", "{}");
            },
            false, false}),
    [](const testing::TestParamInfo<LaunchDecisionCase>& info) { return std::string(info.param.name); });

// Counts how often each file of a folder is opened from now on.
class OpenCounter {
public:
    explicit OpenCounter(const std::filesystem::path& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(), IN_OPEN), 0);
    }
    ~OpenCounter() { ::close(fd_); }

    std::map<std::string, int> opened()
    {
        alignas(inotify_event) char buffer[65536];
        for (ssize_t length; (length = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && !(event->mask & IN_ISDIR))
                    ++counts_[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts_;
    }

private:
    int fd_;
    std::map<std::string, int> counts_;
};

// The launch asks the live version many questions (the downloaded
// performers, housekeeping, the content check, the model's content) and reads
// each of its index files once for all of them.
TEST_F(DelegateLaunch, TheLaunchReadsEachIndexFileOnce)
{
    const std::filesystem::path version = download();
    OpenCounter counter(version);
    const LaunchContent content = readLaunchContent(SharedStore::appGroup(), PELLOWMAR_UI_RESOURCES);
    ASSERT_TRUE(content.live);
    EXPECT_TRUE(content.servesLaunch);
    EXPECT_TRUE(content.start.model);
    EXPECT_FALSE(content.start.failure);
    const std::map<std::string, int> opened = counter.opened();
    for (const char* file : {"catalog.json", "performer-directory.json", ".remote-manifest.json"})
        EXPECT_EQ(opened.contains(file) ? opened.at(file) : 0, 1) << file;
    for (const auto& [file, count] : opened)
        EXPECT_LE(count, 1) << file;
}

// The launch reads the content on a content worker while the event loop
// turns: it has not ended when it returns to the loop, and a quit asked
// meanwhile is answered at once.
TEST_F(DelegateLaunch, AQuitWhileTheContentIsReadEndsAtOnce)
{
    resources = PELLOWMAR_UI_RESOURCES;
    download();
    delegate = std::make_unique<PellowmarDelegate>(environment(), QStringList {"pellowmar"}, shell());
    bool finished = false;
    QObject::connect(delegate.get(), &PellowmarDelegate::launchFinished, [&finished] { finished = true; });
    delegate->applicationDidFinishLaunching();
    EXPECT_FALSE(finished);
    EXPECT_EQ(delegate->model(), nullptr);
    delegate->requestQuit();
    EXPECT_EQ(quits, 1);
    // Left to itself, the launch goes on to the model.
    EXPECT_TRUE(test::runUntil([&] { return finished; }));
    EXPECT_NE(delegate->model(), nullptr);
}

} // namespace
} // namespace pellowmar
