// Moving between pages: what opening a page does, the back action (Escape)
// from every page and dialog, and the widget link.
#include "tests/model/model-fixture.h"

#include "model/account-hooks.h"
#include "model/model-state.h"
#include "store/published-desktop.h"

#include <QMetaEnum>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using test::ModelFixture;

// Stands in for the account flow: each answer comes from a public field the test sets, and
// cancelFlow counts its calls and puts the flow back on its main page, no longer busy, so the next
// goBack can leave the page.
struct FakeAccount final : AccountHooks {
    bool signedInValue = false;
    bool mainPage = true;
    bool busyValue = false;
    int cancelled = 0;
    bool signedIn() const override { return signedInValue; }
    bool onMainPage() const override { return mainPage; }
    bool busy() const override { return busyValue; }
    void cancelFlow() override
    {
        ++cancelled;
        mainPage = true;
        busyValue = false;
    }
    QObject* viewObject() const override { return nullptr; }
};

// One back case: the page opened, whether goBack reports the action handled, and the page expected
// afterwards.
struct BackCase {
    AppPage page;
    bool handled;
    AppPage after;
};

// Names a case by its AppPage key from QMetaEnum, so a failing case reads as, say, Settings
// instead of raw bytes.
void PrintTo(const BackCase& c, std::ostream* out) { *out << QMetaEnum::fromType<AppPage>().valueToKey(int(c.page)); }

class ModelBack : public ::testing::TestWithParam<BackCase> {};

TEST_P(ModelBack, fromEveryPage)
{
    // Help is opened before the page under test, so the Account case has a page to return to and
    // ends on Help rather than Desktop.
    ModelFixture fixture;
    const auto model = fixture.start();
    model->openPage(AppPage::Help);
    model->openPage(GetParam().page);
    EXPECT_EQ(model->goBack(), GetParam().handled);
    EXPECT_EQ(model->state().page, GetParam().after);
    // The rest-interval menu closes first, then a dialog.
    model->setFrequencyMenu(true);
    model->setDialog(AppDialog::Layouts);
    EXPECT_TRUE(model->goBack());
    EXPECT_FALSE(model->state().frequencyMenu);
    EXPECT_EQ(model->currentDialog(), AppDialog::Layouts);
    EXPECT_TRUE(model->goBack());
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    EXPECT_EQ(model->state().page, GetParam().after);
}

// The pages whose case says false are the ones where goBack does nothing, so after is the page
// itself.
INSTANTIATE_TEST_SUITE_P(Pages, ModelBack,
    ::testing::Values(BackCase {AppPage::Desktop, false, AppPage::Desktop},
        BackCase {AppPage::Settings, true, AppPage::Desktop},
        // The account page returns where it was opened from.
        BackCase {AppPage::Account, true, AppPage::Help}, BackCase {AppPage::Help, true, AppPage::Desktop},
        BackCase {AppPage::Place, false, AppPage::Place}, BackCase {AppPage::Permission, false, AppPage::Permission},
        BackCase {AppPage::Locating, false, AppPage::Locating},
        BackCase {AppPage::LocateError, false, AppPage::LocateError},
        BackCase {AppPage::Ready, false, AppPage::Ready}, BackCase {AppPage::Resume, false, AppPage::Resume},
        BackCase {AppPage::SyncError, false, AppPage::SyncError}),
    [](const auto& info) { return std::string(QMetaEnum::fromType<AppPage>().valueToKey(int(info.param.page))); });

// The account flow is cancelled first: the first goBack only cancels it and stays on Settings, and
// only the second leaves the page.
TEST(ModelNavigation, theAccountFlowIsCancelledBeforeItsPageIsLeft)
{
    ModelFixture fixture;
    auto account = std::make_shared<FakeAccount>();
    auto inputs = fixture.inputs();
    inputs.account = account;
    const auto model = PellowmarModel::start(inputs);
    model->openPage(AppPage::Settings);
    // Opening Settings while signed out lands on the Account category.
    EXPECT_EQ(model->state().settingsCategory, SettingsCategory::Account);
    // The flow is now off its main page, which is what makes the next goBack cancel it instead of
    // leaving.
    account->mainPage = false;
    EXPECT_TRUE(model->goBack());
    EXPECT_EQ(account->cancelled, 1);
    EXPECT_EQ(model->state().page, AppPage::Settings);
    EXPECT_TRUE(model->goBack());
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->state().accountReturnFocus, AppPage::Desktop);

    // Signed in, the category chosen stays; opening the account page from
    // itself keeps where it returns to.
    account->signedInValue = true;
    // Signed in, the Data category chosen here survives two openings of the account page, and
    // leaving the secondary page returns to Settings.
    model->openPage(AppPage::Settings);
    model->setSettingsCategory(SettingsCategory::Data);
    model->openPage(AppPage::Account);
    model->openPage(AppPage::Account);
    EXPECT_EQ(model->state().settingsCategory, SettingsCategory::Data);
    model->leaveSecondaryPage();
    EXPECT_EQ(model->state().page, AppPage::Settings);
}

TEST(ModelNavigation, openingSettingsRefreshesTheSystemState)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    // These system values change after the model has started, so the assertions below hold only if
    // opening Settings reads them again.
    fixture.captureAllowed = false;
    fixture.loginEnabled = true;
    *fixture.reduceMotion = true;
    // The dialog is opened first to show that opening Settings closes it.
    model->setDialog(AppDialog::Scenes);
    *fixture.contentHooks->holdWork = true;
    model->openPage(AppPage::Settings);
    EXPECT_FALSE(model->state().permission);
    EXPECT_TRUE(model->state().loginEnabled);
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    EXPECT_TRUE(model->state().measuringLocalData);
    *fixture.contentHooks->holdWork = false;
    EXPECT_TRUE(test::runUntil([&] { return model->state().localDataUsage.has_value(); }));
    // reduceMotion is awaited, not checked at once, because it reaches the state later.
    EXPECT_TRUE(test::runUntil([&] { return model->state().reduceMotion; }));
}

TEST(ModelNavigation, aWidgetLinkOpensTheSceneOfItsSlot)
{
    ModelFixture fixture;
    // A 2x2 publication with four slots; widget slot 1 opens the scene picker for that slot and
    // moves from Help back to Desktop.
    fixture.store.publish(PublishedDesktop {Uuid::random(), {"alpha", {2, 2}, {1, 2, 3, 4}}, Date::now(), 3,
        std::vector<std::int64_t> {3, 1, 0, 2}});
    const auto model = fixture.start();
    int fronted = 0;
    // Counts each request to bring the window forward; both openWidgetSlot calls make one, hence
    // 2.
    model->setBringWindowToFront([&fronted] { ++fronted; });
    model->openPage(AppPage::Help);
    model->openWidgetSlot(1);
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->currentDialog(), AppDialog::Scenes);
    EXPECT_EQ(model->state().pickerSlot, 1);
    model->closeDialog();
    // A slot the publication does not list still brings the window forward.
    model->openWidgetSlot(7);
    EXPECT_EQ(model->currentDialog(), std::nullopt);
    EXPECT_EQ(fronted, 2);
}

TEST(ModelNavigation, thePlacementGuideNeedsAnAppliedArrangement)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    // Nothing has been published here, so the guide is refused with a notice and the page stays
    // Desktop.
    model->showPlacementGuide();
    EXPECT_EQ(model->state().page, AppPage::Desktop);
    EXPECT_EQ(model->state().notice, "请先应用当前搭配，再按指引摆放。");
}

TEST(ModelNavigation, theWidgetGalleryOpensForTheArrangementBeingPlaced)
{
    std::vector<GridSize> opened;
    const auto startWith = [&](ModelFixture& fixture) {
        ModelStart inputs = fixture.inputs();
        // Records each grid handed to the gallery service, in call order.
        inputs.services.openWidgetGallery = [&](GridSize grid) { opened.push_back(grid); };
        return PellowmarModel::start(std::move(inputs));
    };
    // Nothing published: the draft's grid.
    ModelFixture first;
    const auto drafting = startWith(first);
    // Picks a 2 by 3 grid for the draft, which is what the gallery gets while nothing is
    // published.
    drafting->selectLayout(2, 3);
    drafting->openWidgetGallery();
    // Published: the publication's.
    ModelFixture second;
    second.store.publish(
        PublishedDesktop {Uuid::random(), {"alpha", {2, 2}, {1, 2, 3, 4}}, Date::now(), PublishedDesktop::currentSchema, std::nullopt});
    startWith(second)->openWidgetGallery();
    // The grids in call order: the draft's 2 by 3 from the first model, then the published 2 by 2.
    EXPECT_EQ(opened, (std::vector<GridSize> {{2, 3}, {2, 2}}));
}

} // namespace
} // namespace pellowmar
