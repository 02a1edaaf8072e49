// The delegate with a running model, without a desktop, on the demo content
// served on this machine (see demo-delegate.h): links and quits as the app
// receives them.
#include "accounts/callback-links.h"
#include "app/pellowmar-delegate.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "store/app-upgrade-journal.h"
#include "tests/app/demo-delegate.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// Shared by every test of the suite: SetUpTestSuite serves the content and runs the first download
// once, and each test then launches its own delegate on what that launch installed.
test::DemoHome* home = nullptr;

class DelegateRunning : public testing::Test {
public:
    // The constructor does all the work and keeps any failure in `problem` instead of throwing, so
    // each test can report it in SetUp.
    static void SetUpTestSuite() { home = new test::DemoHome; }
    static void TearDownTestSuite()
    {
        delete home;
        home = nullptr;
    }

protected:
    void SetUp() override
    {
        // Checked before `home` is used; with content configured, a home that failed fails every
        // test with the reason it recorded.
        if (test::demoContent().empty())
            GTEST_SKIP() << "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";
        ASSERT_TRUE(home->ready()) << home->problem;
    }

    // Dereferences without a check, so tests assert that the model is non-null after `launch`
    // before they call this.
    PellowmarModel& model() { return *running.delegate->model(); }

    // A fresh DemoDelegate for each test; nothing runs until the test calls `launch`, so each test
    // chooses whether it is a distribution build.
    test::DemoDelegate running {*home};
};

TEST_F(DelegateRunning, TheFirstLaunchDownloadsThenStartsTheModelAndLaterLaunchesUseTheInstalledContent)
{
    // Set by DemoHome: true only if no current.json existed under the data folder before its
    // launch and one exists after it.
    EXPECT_TRUE(home->firstLaunchDownloaded);
    // This is the second launch, on the content already installed, so it should start the model
    // with no alert.
    running.launch(false);
    ASSERT_NE(running.delegate->model(), nullptr);
    EXPECT_TRUE(running.alerts.empty());
    // A publication is present because DemoHome wrote one after the first launch.
    EXPECT_TRUE(model().state().publication.has_value());
    // The status menu now shows the running model's rows.
    ASSERT_GT(running.delegate->statusRows().size(), 2U);
    EXPECT_EQ(running.delegate->statusRows()[0].title, model().statusTitle().toStdString());
}

// Links as the app receives them, with the model on the help page first.
enum class Outcome {
    ignored,         // nothing changes
    desktop,         // the home page, no dialog
    scenePicker,     // the home page with the scene picker of `cell`
    accountPage,     // the account page
    performerPicker, // the performer picker on the returned performer
};

// `cell` is checked only for the scenePicker outcome.
struct LinkCase {
    std::string name;
    std::vector<std::string> links;
    Outcome outcome;
    int cell = 0;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class DelegateLinks : public DelegateRunning, public testing::WithParamInterface<LinkCase> {};

TEST_P(DelegateLinks, GoWhereTheyLead)
{
    running.launch(false);
    ASSERT_NE(running.delegate->model(), nullptr);
    // Starting on Help tells "ignored" apart from "desktop": any link that acts moves the page
    // away from Help.
    model().openPage(AppPage::Help);
    QStringList links;
    // Copied by value so the placeholder can be replaced without touching the parameter.
    for (std::string link : GetParam().links) {
        // "{performer}" is 11 characters, the length replaced below; it becomes the performer
        // DemoHome took from the draft, which is known only at run time, and only its first
        // occurrence is replaced.
        const auto at = link.find("{performer}");
        if (at != std::string::npos)
            link.replace(at, 11, home->performer);
        links.append(QString::fromStdString(link));
    }
    running.delegate->receive(links);
    // The pending selection is applied on the model's next change as well.
    test::runUntil([] { return false; }, std::chrono::milliseconds(100));

    const ModelState& state = model().state();
    switch (GetParam().outcome) {
    case Outcome::ignored:
        EXPECT_EQ(state.page, AppPage::Help);
        EXPECT_EQ(state.dialog, std::nullopt);
        break;
    case Outcome::desktop:
        EXPECT_EQ(state.page, AppPage::Desktop);
        EXPECT_EQ(state.dialog, std::nullopt);
        break;
    case Outcome::scenePicker:
        EXPECT_EQ(state.page, AppPage::Desktop);
        EXPECT_EQ(state.dialog, AppDialog::Scenes);
        EXPECT_EQ(state.pickerSlot, GetParam().cell);
        break;
    case Outcome::accountPage:
        EXPECT_EQ(state.page, AppPage::Account);
        EXPECT_EQ(state.dialog, std::nullopt);
        break;
    case Outcome::performerPicker:
        EXPECT_EQ(state.page, AppPage::Desktop);
        EXPECT_EQ(state.dialog, AppDialog::Performers);
        ASSERT_TRUE(state.pickerPerformer.has_value());
        EXPECT_EQ(state.pickerPerformer->id, home->performer);
        // Once the performer picker is open, no store selection is left pending.
        EXPECT_EQ(running.delegate->pendingStoreSelection(), std::nullopt);
        break;
    }
}

// Traced against demoWidgetOrder {5, 3, 0, 1}: slot 3 sits on cell 1 whether written "3" or "+3",
// "05" is slot 5 on cell 0, slot 8 has no widget and so opens only the home page, slot 9 is
// expected to change nothing, and the host is matched in lower case only.
INSTANTIATE_TEST_SUITE_P(Table, DelegateLinks,
    testing::Values(LinkCase {"slotOnItsCell", {"pellowmar://slot/3"}, Outcome::scenePicker, 1},
        LinkCase {"slotWithSign", {"pellowmar://slot/+3"}, Outcome::scenePicker, 1},
        LinkCase {"slotWithLeadingZero", {"pellowmar://slot/05"}, Outcome::scenePicker, 0},
        LinkCase {"slotWithoutWidget", {"pellowmar://slot/8"}, Outcome::desktop},
        LinkCase {"slotOutOfRange", {"pellowmar://slot/9"}, Outcome::ignored},
        LinkCase {"hostInOtherCase", {"pellowmar://Slot/3"}, Outcome::ignored},
        LinkCase {"accountReturn", {"pellowmar://account/return"}, Outcome::accountPage},
        LinkCase {"accountReturnWithPerformer", {"pellowmar://account/return?performer={performer}"},
            Outcome::performerPicker},
        LinkCase {"accountReturnWithUnknownPerformer", {"pellowmar://account/return?performer=nobody"},
            Outcome::accountPage},
        // Account returns are handled before slot links, whatever their order.
        LinkCase {"slotThenAccountReturn", {"pellowmar://slot/3", "pellowmar://account/return"},
            Outcome::scenePicker, 1}),
    test::NamedByContent());

TEST_F(DelegateRunning, AnOpenSignInTakesItsLinkBeforeAnyOtherHandling)
{
    running.launch(false);
    ASSERT_NE(running.delegate->model(), nullptr);
    model().openPage(AppPage::Help);
    std::vector<std::string> taken;
    // The handler returns true to take a link; the object `claim` returns is held until the test
    // ends.
    const auto claim = running.delegate->callbackLinks().claim([&](std::string_view link) {
        // Matched by prefix, so the link is taken whole, with its "?transaction=t1" query.
        if (!link.starts_with("pellowmar://slot/3"))
            return false;
        taken.emplace_back(link);
        return true;
    });
    running.delegate->receive({QStringLiteral("pellowmar://slot/3?transaction=t1"), QStringLiteral("pellowmar://slot/0")});
    EXPECT_EQ(taken, std::vector<std::string> {"pellowmar://slot/3?transaction=t1"});
    // Only the other link reached the model: slot 0 is on cell 2.
    EXPECT_EQ(model().state().dialog, AppDialog::Scenes);
    EXPECT_EQ(model().state().pickerSlot, 2);
}

// Quits through the delegate's one path, with the update the updater holds.
enum class Update { none, readyInDistribution };

// `requests` is how many times requestQuit is called; `waits` means the journal must record the
// install and playback must be off.
struct QuitCase {
    std::string name;
    Update update;
    int requests;
    bool waits; // the quit waited for the update's preparation
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class DelegateQuit : public DelegateRunning, public testing::WithParamInterface<QuitCase> {};

TEST_P(DelegateQuit, EndsOnceAndRecordsAnUpdateItWaitedFor)
{
    const QuitCase& c = GetParam();
    // Only the update cases launch as a distribution build.
    running.launch(c.update == Update::readyInDistribution);
    ASSERT_NE(running.delegate->model(), nullptr);
    if (c.update != Update::none) {
        // Set by the fake factory when the delegate made its updater; the two calls that follow
        // offer 1.4.1 (build 11), above the launched 1.4.0 (build 10), and schedule it to install
        // on quit.
        UpdateFrameworkDelegate* framework = running.framework->delegate;
        ASSERT_NE(framework, nullptr);
        const UpdateItem item {"1.4.1", "11", {}};
        framework->didFindValidUpdate(item);
        framework->willInstallUpdateOnQuit(item);
    }
    // Turns playback on so that a wind-down shows: the value reads false afterwards only if the
    // model turned it off.
    settings::live.write(*running.defaults, true);

    for (int i = 0; i < c.requests; ++i)
        running.delegate->requestQuit();
    // Waits up to 20 s for the first quit, then 50 ms more so that a second quitNow would be
    // counted before the check for exactly one.
    EXPECT_TRUE(test::runUntil([&] { return running.quits > 0; }, std::chrono::seconds(20)));
    test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(running.quits, 1);
    EXPECT_TRUE(running.alerts.empty());

    const AppUpgradeJournal journal = model().store().loadUpgradeJournal();
    if (c.waits) {
        ASSERT_TRUE(journal.installing.has_value());
        EXPECT_EQ(journal.installing->version, "1.4.1");
        EXPECT_EQ(journal.installing->build, 11);
        // The model wound down: playback off for the next start.
        EXPECT_FALSE(settings::live.read(*running.defaults));
        EXPECT_FALSE(model().state().live);
    } else {
        EXPECT_FALSE(journal.installing.has_value());
        EXPECT_TRUE(settings::live.read(*running.defaults));
    }
}

// secondQuitWhilePreparing calls requestQuit twice and still expects exactly one quit and one
// recorded install.
INSTANTIATE_TEST_SUITE_P(Table, DelegateQuit,
    testing::Values(QuitCase {"nothingToInstall", Update::none, 1, false},
        QuitCase {"readyInADistributionBuild", Update::readyInDistribution, 1, true},
        QuitCase {"secondQuitWhilePreparing", Update::readyInDistribution, 2, true}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
