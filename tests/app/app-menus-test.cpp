/*
 * Checks the menu rows the app builds: statusMenuRows for the status menu, mainMenu for the main
 * menu, and MenuShortcuts turning the main menu's shortcuts into actions for pressed keys. Rows
 * are compared through summary, so one expected list states both order and enablement. Status
 * cases start from a playing model and each changes only a field or two, so a difference in rows
 * traces back to those fields.
 */
#include "app/app-menus.h"
#include "app/menu-shortcuts.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace pellowmar {
namespace {

// The rows as "title:action:enabled", separators as "-".
std::vector<std::string> summary(const std::vector<MenuRow>& rows)
{
    // A row with no title prints as "-"; an enabled row prints its bare title and a disabled one
    // its title followed by " (off)", as in "Pause (off)".
    std::vector<std::string> lines;
    for (const MenuRow& row : rows)
        lines.push_back(row.title ? *row.title + (row.enabled ? "" : " (off)") : "-");
    return lines;
}

// The base model for status cases: playing and published, with its title, status line and toggle
// title set; the other fields keep their defaults.
StatusMenuModel playing()
{
    return {.statusTitle = "pellowmar · Playing",
        .statusLine = "On the desktop",
        .playToggleTitle = "Pause",
        .published = true};
}

struct StatusCase {
    const char* name;
    StatusMenuInputs inputs;
    std::vector<std::string> rows;
};

void PrintTo(const StatusCase& c, std::ostream* out) { *out << c.name; }

class StatusMenu : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusMenu, RowsAndEnablement)
{
    EXPECT_EQ(summary(statusMenuRows(GetParam().inputs)), GetParam().rows);
}

// Status-menu inputs in English for a distribution build with the given model; no update is ready
// unless asked.
StatusMenuInputs with(StatusMenuModel model, bool updateReady = false)
{
    return {.language = UILanguage::en, .model = std::move(model), .distributionBuild = true, .updateReady = updateReady};
}

// Copies the playing model and applies one change, so a case differs from "playing" only in what
// its lambda sets.
StatusMenuModel changed(std::function<void(StatusMenuModel&)> change)
{
    StatusMenuModel model = playing();
    change(model);
    return model;
}

// In every case with a model the title and status line are off. A ready update adds "Restart to
// Update" and a separator above the toggle; nothing published turns off both the toggle and
// locating; busy turns off only locating; layout review or clearing data turns off only the
// toggle. With no model only the open and quit rows remain, plus the two update rows in a
// distribution build.
INSTANTIATE_TEST_SUITE_P(Cases, StatusMenu,
    testing::Values(
        StatusCase {"playing", with(playing()),
            {"pellowmar · Playing (off)", "On the desktop (off)", "-", "Pause", "Open pellowmar",
                "Locate widgets again", "Settings…", "-", "Quit pellowmar"}},
        StatusCase {"update ready", with(playing(), true),
            {"pellowmar · Playing (off)", "On the desktop (off)", "-", "Restart to Update", "-", "Pause",
                "Open pellowmar", "Locate widgets again", "Settings…", "-", "Quit pellowmar"}},
        StatusCase {"nothing published", with(changed([](auto& m) { m.published = false; })),
            {"pellowmar · Playing (off)", "On the desktop (off)", "-", "Pause (off)", "Open pellowmar",
                "Locate widgets again (off)", "Settings…", "-", "Quit pellowmar"}},
        StatusCase {"busy locating", with(changed([](auto& m) { m.busy = true; })),
            {"pellowmar · Playing (off)", "On the desktop (off)", "-", "Pause", "Open pellowmar",
                "Locate widgets again (off)", "Settings…", "-", "Quit pellowmar"}},
        StatusCase {"review or clearing stops the toggle",
            with(changed([](auto& m) { m.layoutReviewRequired = m.clearingData = true; })),
            {"pellowmar · Playing (off)", "On the desktop (off)", "-", "Pause (off)", "Open pellowmar",
                "Locate widgets again", "Settings…", "-", "Quit pellowmar"}},
        StatusCase {"first download in a distribution",
            {.language = UILanguage::en, .model = std::nullopt, .distributionBuild = true, .updateReady = true},
            {"Open pellowmar", "Check for Updates…", "Restart to Update", "-", "Quit pellowmar"}},
        StatusCase {"first download in a local build",
            {.language = UILanguage::en, .model = std::nullopt, .distributionBuild = false, .updateReady = false},
            {"Open pellowmar", "-", "Quit pellowmar"}}),
    test::NamedByContent());

// With both flags false the settings row sits at index 2 and quit is last, so their shortcuts are
// checked by position.
TEST(MainMenu, ALocalBuildHasNoUpdateRows)
{
    const MainMenu menu = mainMenu(UILanguage::en, false, false);
    EXPECT_EQ(summary(menu.appRows),
        (std::vector<std::string> {"About pellowmar", "-", "Settings…", "-", "Hide pellowmar", "-", "Quit pellowmar"}));
    EXPECT_EQ(summary(menu.windowRows), (std::vector<std::string> {"Open pellowmar", "Minimize", "Close Window"}));
    EXPECT_EQ(menu.appRows[2].shortcut, "Ctrl+,");
    EXPECT_EQ(menu.appRows.back().shortcut, "Ctrl+Q");
}

// With both flags true, index 2 becomes the check-for-updates row and index 3 the restart, the two
// rows absent above.
TEST(MainMenu, ADistributionWithAReadyUpdateOffersBoth)
{
    const MainMenu menu = mainMenu(UILanguage::en, true, true);
    EXPECT_EQ(*menu.appRows[2].title, "Check for Updates…");
    EXPECT_EQ(menu.appRows[3].action, MenuAction::restartToUpdate);
}

// Only Japanese gets another app title; French keeps "pellowmar".
TEST(MainMenu, TheJapaneseNameInTitles)
{
    EXPECT_EQ(mainMenu(UILanguage::ja, false, false).appTitle, "ペロウマー");
    EXPECT_EQ(mainMenu(UILanguage::fr, false, false).appTitle, "pellowmar");
}

struct KeyCase {
    const char* name;
    QKeyCombination pressed;
    std::optional<MenuAction> expected;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class MainMenuKeys : public testing::TestWithParam<KeyCase> {};

// Every shortcut the main menu shows runs its row's action, and only that
// exact key does.
TEST_P(MainMenuKeys, RunTheirRowsAction)
{
    // Both languages must give the same action for each key, so shortcuts do not follow the
    // translated titles.
    for (const UILanguage language : {UILanguage::en, UILanguage::ja}) {
        const auto keys = MenuShortcuts::menuKeys(mainMenu(language, true, true));
        EXPECT_EQ(MenuShortcuts::actionFor(keys, GetParam().pressed), GetParam().expected);
    }
}

// Modifiers must match exactly, except that the number pad's 0 with Ctrl still shows the window;
// adding Shift or Alt, pressing no modifier, or a key no row uses gives no action.
INSTANTIATE_TEST_SUITE_P(Cases, MainMenuKeys,
    testing::Values(KeyCase {"ctrl q quits", Qt::ControlModifier | Qt::Key_Q, MenuAction::quit},
        KeyCase {"ctrl h hides", Qt::ControlModifier | Qt::Key_H, MenuAction::hide},
        KeyCase {"ctrl comma opens the settings", Qt::ControlModifier | Qt::Key_Comma, MenuAction::settings},
        KeyCase {"ctrl 0 shows", Qt::ControlModifier | Qt::Key_0, MenuAction::show},
        KeyCase {"ctrl 0 of the number pad shows", Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_0,
            MenuAction::show},
        KeyCase {"ctrl m minimizes", Qt::ControlModifier | Qt::Key_M, MenuAction::minimize},
        KeyCase {"ctrl w closes", Qt::ControlModifier | Qt::Key_W, MenuAction::closeWindow},
        KeyCase {"q alone is typing", QKeyCombination(Qt::Key_Q), std::nullopt},
        KeyCase {"ctrl shift q is another key", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Q, std::nullopt},
        KeyCase {"alt q is another key", Qt::AltModifier | Qt::Key_Q, std::nullopt},
        KeyCase {"ctrl x is no row", Qt::ControlModifier | Qt::Key_X, std::nullopt}),
    test::NamedByContent());

TEST(MainMenuKeys, ADisabledRowHasNoShortcut)
{
    MainMenu menu = mainMenu(UILanguage::en, false, false);
    // Disables only the quit row and leaves hide enabled, so Ctrl+Q must stop matching while
    // Ctrl+H still runs hide.
    for (MenuRow& row : menu.appRows)
        row.enabled = row.action != MenuAction::quit;
    const auto keys = MenuShortcuts::menuKeys(menu);
    EXPECT_EQ(MenuShortcuts::actionFor(keys, Qt::ControlModifier | Qt::Key_Q), std::nullopt);
    EXPECT_EQ(MenuShortcuts::actionFor(keys, Qt::ControlModifier | Qt::Key_H), MenuAction::hide);
}

} // namespace
} // namespace pellowmar
