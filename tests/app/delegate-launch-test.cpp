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
#include "content/desktop-draft.h"
#include "content/product-error.h"
#include "flow-ui/quick/content-download.h"
#include "model/model-records.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/system-services.h"
#include "model/user-settings.h"
#include "stage/stage-player.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/content/picture-fixtures.h"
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
        environment.contentRemote = [this] { return ContentRemote(contentEndpoint, contentKey); };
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
    // The content service the launch asks: none on a closed port unless a
    // case serves one.
    std::string contentEndpoint = "http://127.0.0.1:9";
    std::string contentKey = std::string(32, 'k');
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
// a first download of "alpha" and "beta" (with one of them complete) filled,
// and with what the content service publishes at the launch: the model on the
// saved performer, the first download completing what the launch lacks, or,
// when the service's content for it is refused (trying again cannot mend that
// while it publishes the same), the model on the installed content with a
// complete performer, what cannot be played left out and the saved performer
// shown failed when its files are missing; else the first-download screen's
// failure and its Retry.
enum class Served {
    nothing,     // no service answers
    sameVersion, // the version installed (or, with nothing installed, the one a first download finds)
    newVersion,  // a version other than the one installed
    refusal,     // the service refuses this app (426)
};

struct LaunchDecisionCase {
    const char* name;
    bool downloaded = true;
    // The performer whose files the first download completed.
    std::string installed = "alpha";
    std::function<void(const SharedStore&, const std::filesystem::path& version)> arrange;
    bool modelStarts = false;
    bool contentKept = false;
    // The performer the draft names at the launch; none without a draft.
    std::optional<std::string> drafted;
    Served served = Served::nothing;
    // The performer whose scene picture is beyond its budget in the version
    // the service publishes (and in the one installed before, unless the
    // service publishes a new version); empty for none.
    std::string damaged;
    // The source text the failure shown begins with: the first-download
    // screen's without a model, the drafted performer's with one; none when
    // nothing failed.
    std::optional<std::string> failure;
    // The source text of the model's start notice; none for none.
    std::optional<std::string> notice;
    // The performer of the replacement arrangement an upgrade asked for, on
    // its way to the widgets; none when the stored arrangements stay as they
    // are.
    std::optional<std::string> replacement;
};

void PrintTo(const LaunchDecisionCase& c, std::ostream* out)
{
    *out << c.name;
}

// A launch over a store a first download filled from a test content service.
class ServedLaunch : public DelegateLaunch {
protected:
    // The demo files of version `variant`, with `damaged`'s scene picture
    // declaring far more pixels than its budget allows.
    static std::map<std::string, std::string> files(const std::string& damaged, const std::string& variant = "1")
    {
        auto files = test::versionFiles({.pictureVariant = variant});
        if (!damaged.empty())
            files.at("Design/" + damaged + "-scene.png") = test::zeroPng(120000, 120000);
        return files;
    }

    // A draft of `performer` in 3 x 3 that keeps an arrangement of the other
    // performer too.
    static void draft(const SharedStore& store, const std::string& performer)
    {
        const std::string other = performer == "alpha" ? "beta" : "alpha";
        const std::int64_t scene = performer == "alpha" ? 1 : 2;
        const SavedDesktopDraft::Scene kept {std::nullopt, other == "alpha" ? 1 : 2};
        store.saveDraft(DesktopDraft {performer, {3, 3}, std::vector<std::optional<std::int64_t>>(9, scene),
            {{other, SavedDesktopDraft::Choice {{3, 3}, {kept, std::nullopt, kept}}}}, {}});
    }

    test::TempDir published;
    test::FakeContentService service {published.path()};
};

// The bytes of the person's stored arrangements, none for a missing file.
struct StoredArrangements {
    std::optional<std::string> draft;
    std::optional<std::string> published;
    std::optional<std::string> pending;

    static StoredArrangements of(const SharedStore& store)
    {
        const auto bytes = [](const std::filesystem::path& file) {
            return std::filesystem::exists(file) ? std::optional(readFile(file)) : std::nullopt;
        };
        return {bytes(store.draftURL()), bytes(store.publishedDesktopURL()), bytes(store.pendingCompositionURL())};
    }

    // Nothing of them was lost or changed: the launch writes only a draft
    // where there was none (the upgrade journal's step makes one of the
    // published desktop) and, when `pendingReplaced`, the pending arrangement
    // of an upgrade's replacement.
    void expectKeptIn(const SharedStore& store, bool pendingReplaced = false) const
    {
        const StoredArrangements now = of(store);
        if (draft) {
            EXPECT_EQ(now.draft, draft);
        }
        EXPECT_EQ(now.published, published);
        if (!pendingReplaced) {
            EXPECT_EQ(now.pending, pending);
        }
    }
};

class LaunchDecision : public ServedLaunch, public testing::WithParamInterface<LaunchDecisionCase> { };

TEST_P(LaunchDecision, StartsTheModelOnlyOnContentThatServesTheLaunch)
{
    const LaunchDecisionCase& c = GetParam();
    resources = PELLOWMAR_UI_RESOURCES;
    const SharedStore store = SharedStore::appGroup();
    const bool anotherVersion = c.served == Served::newVersion;
    test::publishContentVersion(published.path(), files(anotherVersion ? "" : c.damaged), "0123abcd");
    std::filesystem::path version;
    if (c.downloaded) {
        ContentLibrary library(store, ContentRemote(service.endpoint(), test::testContentKey()));
        EXPECT_EQ(test::runTask(library.sync(c.installed, false, {}, {})), "0123abcd");
        version = library.storeFolder() / "0123abcd";
        if (c.arrange)
            c.arrange(store, version);
    }
    if (c.drafted)
        draft(store, *c.drafted);
    const StoredArrangements before = StoredArrangements::of(store);
    if (anotherVersion)
        test::publishContentVersion(published.path(), files(c.damaged, "2"), "4567abcd");
    if (c.served == Served::refusal)
        service.inject(test::FakeContentService::Fault::answer(426, {}, "v1/manifest.json").always());
    if (c.served != Served::nothing) {
        contentEndpoint = service.endpoint();
        contentKey = test::testContentKey();
    }

    launch();
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(quits, 0);
    // The launch ends on the model, or on the first-download screen, whose
    // download ends in the model or in a failure it shows.
    ASSERT_TRUE(test::runUntil([&] {
        return delegate->model() || (delegate->initialDownload() && delegate->initialDownload()->failed());
    }));
    EXPECT_EQ(delegate->model() != nullptr, c.modelStarts);
    EXPECT_EQ(delegate->initialDownload() == nullptr, c.modelStarts);
    if (c.downloaded) {
        const ContentLibrary reader(store);
        EXPECT_EQ(std::filesystem::exists(version), c.contentKept);
        EXPECT_EQ(reader.readPointer(ContentLibrary::currentPointerName).has_value(), c.contentKept);
    }
    const auto beginsWith = [](const std::optional<std::string>& source, const std::string& shown) {
        return source ? shown.starts_with(Copy::text(*source, UILanguage::zh)) : shown.empty();
    };
    if (const PellowmarModel* model = delegate->model()) {
        // The draft is the person's as it was, every performer's arrangement
        // in it; the model shows its performer, ready or failed.
        if (c.drafted) {
            EXPECT_EQ(model->draft().performer.toStdString(), *c.drafted);
        }
        EXPECT_TRUE(beginsWith(c.failure, model->performerLoadError().toStdString()))
            << model->performerLoadError().toStdString();
        EXPECT_EQ(model->sceneFilesReady(), !c.failure);
        EXPECT_EQ(model->loadingPerformer().isValid(), c.failure.has_value());
        // The others stay offered in the performer picker.
        EXPECT_EQ(model->performers().size(), 2);
        EXPECT_TRUE(beginsWith(c.notice, model->state().notice.value_or(""))) << model->state().notice.value_or("");

        // Nothing the model would play lacks its files: what could not be
        // loaded is left out, and the stored files stay as they were, but
        // for the replacement an upgrade asked for.
        const auto loaded = [model](const std::string& performer) { return model->cast().contains(performer); };
        EXPECT_TRUE(loaded(model->desktop().composition().performer));
        if (const auto& publication = model->state().publication) {
            EXPECT_TRUE(loaded(publication->composition.performer));
        }
        const auto& pending = model->state().pendingComposition;
        if (pending) {
            EXPECT_TRUE(loaded(pending->performer));
        }
        EXPECT_EQ(model->automaticUpgradeReplacement(), c.replacement.has_value());
        if (c.replacement) {
            ASSERT_TRUE(pending);
            EXPECT_EQ(pending->performer, *c.replacement);
            EXPECT_EQ(store.loadPendingComposition(), pending);
        }
        before.expectKeptIn(store, c.replacement.has_value());
    } else if (ContentDownload* download = delegate->initialDownload()) {
        // The screen says why, and offers to try again.
        EXPECT_TRUE(beginsWith(c.failure, download->message().toStdString())) << download->message().toStdString();
        EXPECT_FALSE(download->attempt().isRunning());
        before.expectKeptIn(store);
    }
}

// A published 3 x 3 desktop of beta, and an arrangement of it waiting to be
// placed.
void publishWithPending(const SharedStore& store)
{
    test::publishDesktop(store, "beta", 2);
    store.savePendingComposition(DesktopComposition {"beta", {3, 3}, std::vector<std::int64_t>(9, 2)});
}

// A desktop of a performer removed by an upgrade, 3 x 3: "alpha", the first
// performer that shows that grid, replaces it.
void keptAcrossUpgrade(const SharedStore& store, const std::filesystem::path&)
{
    test::keepDesktopAcrossUpgrade(store);
}

void withoutBetasScene(const SharedStore&, const std::filesystem::path& version)
{
    std::filesystem::remove(version / "Design" / "beta-scene.png");
}

const std::string damagedText = "下载的内容不完整，请重试。";
const std::string unavailableText = "上次的出演暂不可用，请重新选择。";
const std::string replacedText = "原出演已移除，已准备替代搭配。草稿仍保留。";

// Each case names only what sets it apart; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
INSTANTIATE_TEST_SUITE_P(Cases, LaunchDecision,
    testing::Values(LaunchDecisionCase {.name = "usableContent", .modelStarts = true, .contentKept = true},
        LaunchDecisionCase {.name = "noContent", .downloaded = false, .failure = "无法连接内容服务"},
        // The published desktop's performer has no complete files here: the
        // first download completes it.
        LaunchDecisionCase {.name = "contentThatCannotServeTheLaunch",
            .arrange = [](const SharedStore& store, const std::filesystem::path&) { test::publishDesktop(store, "beta", 2); },
            .contentKept = true,
            .failure = "无法连接内容服务"},
        // Every file is there, but the performer's sprites do not load.
        LaunchDecisionCase {.name = "contentTheModelRefusesIsDiscarded",
            .arrange = [](const SharedStore&, const std::filesystem::path& version) {
                writeFileAtomically(version / "alpha-sprite" / "manifest.json", "{}");
            },
            .failure = "无法连接内容服务"},
        LaunchDecisionCase {.name = "theSavedPerformerComplete", .modelStarts = true, .contentKept = true,
            .drafted = "alpha", .served = Served::sameVersion},
        LaunchDecisionCase {.name = "theSavedPerformerIncompleteAndFetchable", .modelStarts = true,
            .contentKept = true, .drafted = "beta", .served = Served::sameVersion},
        // The service publishes the installed version still, with beta's
        // scene beyond its budget: alpha's content serves the start.
        LaunchDecisionCase {.name = "theSavedPerformerRefused", .modelStarts = true, .contentKept = true,
            .drafted = "beta", .served = Served::sameVersion, .damaged = "beta", .failure = damagedText},
        LaunchDecisionCase {.name = "theSavedPerformerRefusedInANewVersion", .modelStarts = true,
            .contentKept = true, .drafted = "beta", .served = Served::newVersion, .damaged = "beta",
            .failure = damagedText},
        LaunchDecisionCase {.name = "theSavedPerformerRefusedAsTheServiceRefusesTheApp", .modelStarts = true,
            .contentKept = true, .drafted = "beta", .served = Served::refusal,
            .failure = "内容服务拒绝了这个版本的 pellowmar，请更新 App。"},
        // No other performer is complete: nothing else can serve the start.
        LaunchDecisionCase {.name = "theSavedPerformerRefusedWithoutAnotherPlayablePerformer",
            .arrange = [](const SharedStore&, const std::filesystem::path& version) {
                std::filesystem::remove(version / "Design" / "alpha-scene.png");
            },
            .contentKept = true, .drafted = "beta", .served = Served::sameVersion, .damaged = "beta",
            .failure = damagedText},
        // A network failure may pass: the screen offers to try again.
        LaunchDecisionCase {.name = "theSavedPerformerOutOfReach", .contentKept = true, .drafted = "beta",
            .failure = "无法连接内容服务"},
        LaunchDecisionCase {.name = "noContentAndARefusedVersion", .downloaded = false,
            .served = Served::sameVersion, .damaged = "alpha", .failure = damagedText},
        // The published desktop (and the arrangement waiting to be placed)
        // show beta, whose files the first download is to complete: refused,
        // the start goes on with the draft's alpha and leaves beta's
        // arrangements out, their files as they were.
        LaunchDecisionCase {.name = "thePublishedPerformerRefused",
            .arrange = [](const SharedStore& store, const std::filesystem::path&) { publishWithPending(store); },
            .modelStarts = true, .contentKept = true, .drafted = "alpha", .served = Served::sameVersion,
            .damaged = "beta", .notice = unavailableText},
        // The draft names beta too: shown failed, as a saved performer whose
        // download was refused.
        LaunchDecisionCase {.name = "thePublishedAndDraftedPerformerRefused",
            .arrange = [](const SharedStore& store, const std::filesystem::path&) { publishWithPending(store); },
            .modelStarts = true, .contentKept = true, .drafted = "beta", .served = Served::sameVersion,
            .damaged = "beta", .failure = damagedText, .notice = unavailableText},
        // Without a draft, the launch makes one of the published desktop: it
        // names beta, shown failed.
        LaunchDecisionCase {.name = "thePublishedPerformerRefusedWithoutADraft",
            .arrange = [](const SharedStore& store, const std::filesystem::path&) { test::publishDesktop(store, "beta", 2); },
            .modelStarts = true, .contentKept = true, .served = Served::newVersion, .damaged = "beta",
            .failure = damagedText, .notice = unavailableText},
        LaunchDecisionCase {.name = "thePublishedPerformerRefusedWithoutAnotherPlayablePerformer",
            .arrange = [](const SharedStore& store, const std::filesystem::path& version) {
                publishWithPending(store);
                std::filesystem::remove(version / "Design" / "alpha-scene.png");
            },
            .contentKept = true, .drafted = "alpha", .served = Served::sameVersion, .damaged = "beta",
            .failure = damagedText},
        LaunchDecisionCase {.name = "thePublishedPerformerOutOfReach",
            .arrange = [](const SharedStore& store, const std::filesystem::path&) { publishWithPending(store); },
            .contentKept = true, .drafted = "alpha", .failure = "无法连接内容服务"},
        // A desktop kept across an upgrade asks for alpha, whose download is
        // refused: the replacement is made with beta, complete here.
        LaunchDecisionCase {.name = "theRecoveryPerformerRefused", .installed = "beta", .arrange = keptAcrossUpgrade,
            .modelStarts = true, .contentKept = true, .drafted = "beta", .served = Served::sameVersion,
            .damaged = "alpha", .notice = replacedText, .replacement = "beta"},
        LaunchDecisionCase {.name = "theRecoveryPerformerRefusedWithoutADraft", .installed = "beta",
            .arrange = keptAcrossUpgrade, .modelStarts = true, .contentKept = true, .served = Served::newVersion,
            .damaged = "alpha", .notice = replacedText, .replacement = "beta"},
        LaunchDecisionCase {.name = "theRecoveryPerformerRefusedWithoutAnotherPlayablePerformer", .installed = "beta",
            .arrange =
                [](const SharedStore& store, const std::filesystem::path& version) {
                    keptAcrossUpgrade(store, version);
                    withoutBetasScene(store, version);
                },
            .contentKept = true, .drafted = "beta", .served = Served::sameVersion, .damaged = "alpha",
            .failure = damagedText},
        LaunchDecisionCase {.name = "theRecoveryPerformerOutOfReach", .installed = "beta",
            .arrange = keptAcrossUpgrade, .contentKept = true, .drafted = "beta", .failure = "无法连接内容服务"}),
    [](const testing::TestParamInfo<LaunchDecisionCase>& info) { return std::string(info.param.name); });

// Once the service publishes a sound version, the performer refused before
// is downloaded at the next start and the app starts on it; until then, Retry
// on the home page fails as it did before the restart.
TEST_F(ServedLaunch, ARefusedPerformerIsDownloadedOnceTheServiceMendsIt)
{
    resources = PELLOWMAR_UI_RESOURCES;
    const SharedStore store = SharedStore::appGroup();
    test::publishContentVersion(published.path(), files("beta"), "0123abcd");
    {
        ContentLibrary library(store, ContentRemote(service.endpoint(), test::testContentKey()));
        ASSERT_EQ(test::runTask(library.sync("alpha", false, {}, {})), "0123abcd");
    }
    draft(store, "beta");
    contentEndpoint = service.endpoint();
    contentKey = test::testContentKey();

    launch();
    ASSERT_TRUE(test::runUntil([&] { return delegate->model() != nullptr; }));
    PellowmarModel& refused = *delegate->model();
    ASSERT_FALSE(refused.performerLoadError().isEmpty());
    refused.loadCurrentPerformerIfNeeded();
    EXPECT_TRUE(refused.performerLoadRunning());
    ASSERT_TRUE(test::runUntil([&] { return !refused.performerLoadRunning(); }));
    EXPECT_EQ(refused.performerLoadError().toStdString(), Copy::text("下载的内容不完整，请重试。", UILanguage::zh));
    EXPECT_FALSE(refused.sceneFilesReady());
    // Another performer is chosen and ready to play; beta's arrangement stays.
    refused.selectPerformer(QStringLiteral("alpha"));
    EXPECT_TRUE(refused.sceneFilesReady());
    EXPECT_TRUE(refused.performerLoadError().isEmpty());
    refused.selectPerformer(QStringLiteral("beta"));
    ASSERT_TRUE(test::runUntil([&] { return !refused.performerLoadRunning(); }));
    EXPECT_FALSE(refused.performerLoadError().isEmpty());
    delegate.reset();

    // The service mends its content; the next start downloads beta and
    // starts on it.
    test::publishContentVersion(published.path(), files("", "2"), "4567abcd");
    launch();
    ASSERT_TRUE(test::runUntil([&] {
        return delegate->model() || (delegate->initialDownload() && delegate->initialDownload()->failed());
    }));
    ASSERT_NE(delegate->model(), nullptr) << delegate->initialDownload()->message().toStdString();
    EXPECT_EQ(delegate->model()->draft().performer.toStdString(), "beta");
    EXPECT_TRUE(delegate->model()->sceneFilesReady());
    EXPECT_TRUE(delegate->model()->performerLoadError().isEmpty());
    EXPECT_EQ(ContentLibrary(store).readPointer(ContentLibrary::currentPointerName), "4567abcd");
}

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
