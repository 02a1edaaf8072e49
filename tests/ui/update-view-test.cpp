// The update card and the settings' update panel in an offscreen window, over
// a real updater on a scripted framework.
#include "tests/ui/account-states.h"
#include "tests/ui/view-fixture.h"
#include "update-ui/quick/update-views.h"

namespace pellowmar::test {
namespace {

class UpdateViewTest : public ViewFixture {
protected:
    // Registers the update QML types after the base constructor has prepared the engine, so the
    // snippet's import of Pellowmar.Update resolves.
    UpdateViewTest() { registerUpdateViews(); }

    // Puts an updater in the given stage into the fake model's answers and fixes the language to
    // English, so the text checks compare against English copy.
    void showUpdates(ShownUpdate stage)
    {
        QObject* updater = shownUpdater(stage, &model);
        model.changeAnswers([updater](auto& a) { a.appUpdater = updater; });
        model.setLanguage(UILanguage::en);
        // The Binding copies the model's language into Environment; the card and the panel read
        // the same appModel.
        show(R"(import Pellowmar.Update
Column {
    property var appModel
    width: 560
    Binding { target: Environment; property: "language"; value: appModel.language }
    AppUpdateCard { objectName: "card"; appModel: parent.appModel }
    AppUpdateSettings { appModel: parent.appModel }
})", {560, 300});
    }

    // Both helpers return false rather than crash when the item is missing; item() has already
    // failed the test in that case.
    bool shown(const char* name) { return item(name) && item(name)->isVisible(); }
    bool usable(const char* name) { return item(name) && item(name)->isEnabled(); }
};

TEST_F(UpdateViewTest, AReadyUpdateShowsTheRestartButtonInTheCardAndThePanel)
{
    showUpdates(ShownUpdate::ready);
    EXPECT_GT(item("card")->implicitWidth(), 0);
    EXPECT_FALSE(shown("checkForUpdates"));
    EXPECT_TRUE(shown("statusRow"));
    EXPECT_EQ(item("statusText")->property("text").toString(), "Restart to Update");
}

TEST_F(UpdateViewTest, ALocalBuildShowsItsNoteAndNeverARestartButton)
{
    showUpdates(ShownUpdate::localBuild);
    // A zero implicit width is how the card takes no room for a local build.
    EXPECT_EQ(item("card")->implicitWidth(), 0);
    EXPECT_TRUE(shown("localUpdates"));
    EXPECT_TRUE(shown("localNote"));
    EXPECT_FALSE(shown("statusRow"));
    EXPECT_FALSE(shown("checkForUpdates"));
}

TEST_F(UpdateViewTest, AFailedCheckShowsItsErrorAndTheCheckPill)
{
    showUpdates(ShownUpdate::failed);
    EXPECT_TRUE(shown("checkForUpdates"));
    EXPECT_TRUE(usable("checkForUpdates"));
    EXPECT_EQ(item("statusText")->property("text").toString(), "Update unavailable");
    EXPECT_TRUE(shown("updateError"));
}

} // namespace
} // namespace pellowmar::test
