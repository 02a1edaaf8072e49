#pragma once
// The rows of the status menu and of the main menu, worked out from the
// model's state and the updater, so that building the menus only lays them
// out and the rules can be checked without a desktop.
#include "text/ui-language.h"

#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

enum class MenuAction {
    none,
    about,
    checkForUpdates,
    restartToUpdate,
    settings,
    hide,
    quit,
    show,
    minimize,
    closeWindow,
    toggle,
    locate,
};

struct MenuRow {
    // No title: a separator.
    std::optional<std::string> title;
    MenuAction action = MenuAction::none;
    bool enabled = true;
    // A shortcut in QKeySequence's portable text ("Ctrl+Q"); empty for none.
    std::string shortcut;

    bool operator==(const MenuRow&) const = default;
};

// What the status menu shows of a running model.
struct StatusMenuModel {
    std::string statusTitle;
    std::string statusLine;
    // Already looked up in the language.
    std::string playToggleTitle;
    bool published = false;
    bool layoutReviewRequired = false;
    bool clearingData = false;
    bool busy = false;
};

struct StatusMenuInputs {
    UILanguage language = UILanguage::zh;
    // None while the first-download screen is up.
    std::optional<StatusMenuModel> model;
    bool distributionBuild = false;
    // A distribution build with a downloaded update waiting.
    bool updateReady = false;
};

std::vector<MenuRow> statusMenuRows(const StatusMenuInputs& inputs);

struct MainMenu {
    std::string appTitle;
    std::vector<MenuRow> appRows;
    std::string windowTitle;
    std::vector<MenuRow> windowRows;
};

MainMenu mainMenu(UILanguage language, bool distributionBuild, bool updateReady);

// The product's name in titles: "ペロウマー" in Japanese, else "pellowmar".
std::string productName(UILanguage language);

} // namespace pellowmar
