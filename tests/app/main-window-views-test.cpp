// The main window's content over the recording fake model: every page and
// panel reachable from the home page shows the view of its module.
#include "app/app-views.h"
#include "tests/support/case-name.h"
#include "tests/ui/account-states.h"
#include "tests/ui/view-fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace pellowmar {
namespace {

// Each case pairs a change to the fake model with the objectName of the view that must then be
// shown; the name is also what PrintTo prints and what NamedByContent uses to name the case.
struct HostedCase {
    std::string name;
    std::function<void(test::FakePellowmarModel&)> setUp;
    const char* shown; // the objectName of the view that must show
};

void PrintTo(const HostedCase& c, std::ostream* out) { *out << c.name; }

class MainWindowViews : public test::ViewFixture, public testing::WithParamInterface<HostedCase> {
protected:
    // The engine gets its app views for this model in the constructor, before any test calls show,
    // so the QML content in the test resolves against the same recording model.
    MainWindowViews() { prepareAppViewEngine(*engine, &model); }
};

TEST_P(MainWindowViews, ShowTheViewOfEachPage)
{
    // The common base is the home page with an account and a ready update; each case's setUp then
    // changes only the page, category or dialog, and the toolbarUpdateCard case changes nothing,
    // so its card comes from the ready update set here.
    model.setPage(AppPage::Desktop);
    model.changeAnswers([this](auto& a) {
        a.account = test::shownAccount({}, &model);
        a.appUpdater = test::shownUpdater(test::ShownUpdate::ready, &model);
    });
    GetParam().setUp(model);
    ASSERT_TRUE(show("import Pellowmar.App\nMainWindowContent {}"));
    QQuickItem* shown = item(GetParam().shown);
    ASSERT_NE(shown, nullptr);
    // Visible and with a nonzero size, so a view that exists but is collapsed or hidden fails the
    // case.
    EXPECT_TRUE(shown->isVisible());
    EXPECT_GT(shown->width(), 0);
    EXPECT_GT(shown->height(), 0);
}

INSTANTIATE_TEST_SUITE_P(Pages, MainWindowViews,
    testing::Values(HostedCase {"onboarding", [](auto& m) { m.setPage(AppPage::Place); }, "flowPage"},
        HostedCase {"help", [](auto& m) { m.setPage(AppPage::Help); }, "helpPage"},
        HostedCase {"settingsAccount", [](auto& m) {
            m.setPage(AppPage::Settings);
            m.setSettingsCategory(SettingsCategory::Account);
        }, "accountPage"},
        HostedCase {"settingsUpdates", [](auto& m) {
            m.setPage(AppPage::Settings);
            m.setSettingsCategory(SettingsCategory::Updates);
        }, "appUpdateSettings"},
        HostedCase {"clearDataDialog", [](auto& m) {
            m.setPage(AppPage::Settings);
            m.setSettingsCategory(SettingsCategory::Data);
            m.setDialog(AppDialog::ClearData);
        }, "clearDataDialog"},
        HostedCase {"toolbarUpdateCard", [](auto&) {}, "appUpdateCard"}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
