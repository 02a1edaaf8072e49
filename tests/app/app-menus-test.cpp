#include "app/app-menus.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// The rows as "title:action:enabled", separators as "-".
std::vector<std::string> summary(const std::vector<MenuRow>& rows)
{
    std::vector<std::string> lines;
    for (const MenuRow& row : rows)
        lines.push_back(row.title ? *row.title + (row.enabled ? "" : " (off)") : "-");
    return lines;
}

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

StatusMenuInputs with(StatusMenuModel model, bool updateReady = false)
{
    return {.language = UILanguage::en, .model = std::move(model), .distributionBuild = true, .updateReady = updateReady};
}

StatusMenuModel changed(std::function<void(StatusMenuModel&)> change)
{
    StatusMenuModel model = playing();
    change(model);
    return model;
}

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

TEST(MainMenu, ALocalBuildHasNoUpdateRows)
{
    const MainMenu menu = mainMenu(UILanguage::en, false, false);
    EXPECT_EQ(summary(menu.appRows),
        (std::vector<std::string> {"About pellowmar", "-", "Settings…", "-", "Hide pellowmar", "-", "Quit pellowmar"}));
    EXPECT_EQ(summary(menu.windowRows), (std::vector<std::string> {"Open pellowmar", "Minimize", "Close Window"}));
    EXPECT_EQ(menu.appRows[2].shortcut, "Ctrl+,");
    EXPECT_EQ(menu.appRows.back().shortcut, "Ctrl+Q");
}

TEST(MainMenu, ADistributionWithAReadyUpdateOffersBoth)
{
    const MainMenu menu = mainMenu(UILanguage::en, true, true);
    EXPECT_EQ(*menu.appRows[2].title, "Check for Updates…");
    EXPECT_EQ(menu.appRows[3].action, MenuAction::restartToUpdate);
}

TEST(MainMenu, TheJapaneseNameInTitles)
{
    EXPECT_EQ(mainMenu(UILanguage::ja, false, false).appTitle, "ペロウマー");
    EXPECT_EQ(mainMenu(UILanguage::fr, false, false).appTitle, "pellowmar");
}

} // namespace
} // namespace pellowmar
