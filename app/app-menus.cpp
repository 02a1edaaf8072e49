/*
 * Builds menu rows as plain data, looking each fixed title up through Copy::text in the given
 * language, so the code that builds the menus only renders rows. statusMenuRows has two shapes.
 * Without a model, as on the first-download screen, it offers only open, the update rows and quit.
 * With a model, it starts with two disabled information rows, then the restart row, toggle, open,
 * locate, settings and quit. mainMenu builds the fixed application and window menus, with update
 * rows only in distribution builds.
 */
#include "app/app-menus.h"

#include "text/copy.h"

namespace pellowmar {

namespace {

MenuRow separator()
{
    // A row with no title is a separator.
    return {};
}

MenuRow row(UILanguage language, std::string_view source, MenuAction action, bool enabled = true,
    std::string shortcut = {})
{
    // The source text is the copy key that Copy::text looks up in the language.
    return {Copy::text(source, language), action, enabled, std::move(shortcut)};
}

} // namespace

std::string productName(UILanguage language)
{
    return language == UILanguage::ja ? "ペロウマー" : "pellowmar";
}

std::vector<MenuRow> statusMenuRows(const StatusMenuInputs& inputs)
{
    const UILanguage language = inputs.language;
    std::vector<MenuRow> rows;
    if (!inputs.model) {
        rows.push_back(row(language, "打开 pellowmar", MenuAction::show));
        // Update rows appear only in distribution builds, and the restart row only when an update
        // is also ready.
        if (inputs.distributionBuild) {
            rows.push_back(row(language, "检查更新…", MenuAction::checkForUpdates));
            if (inputs.updateReady)
                rows.push_back(row(language, "重启以更新", MenuAction::restartToUpdate));
        }
        rows.push_back(separator());
        rows.push_back(row(language, "退出 pellowmar", MenuAction::quit));
        return rows;
    }
    const StatusMenuModel& model = *inputs.model;
    // The model's own strings are used as they are, with no lookup; these rows are disabled, have
    // no action and act as labels.
    rows.push_back({model.statusTitle, MenuAction::none, false, {}});
    rows.push_back({model.statusLine, MenuAction::none, false, {}});
    rows.push_back(separator());
    // Here only updateReady is checked, since updateReady is set only in distribution builds.
    if (inputs.updateReady) {
        rows.push_back(row(language, "重启以更新", MenuAction::restartToUpdate));
        rows.push_back(separator());
    }
    // Toggling playback is allowed only when the model is published, needs no layout review and is
    // not clearing data.
    rows.push_back({model.playToggleTitle, MenuAction::toggle,
        model.published && !model.layoutReviewRequired && !model.clearingData, {}});
    rows.push_back(row(language, "打开 pellowmar", MenuAction::show));
    // Relocating needs a published model that is not busy.
    rows.push_back(row(language, "重新定位小组件", MenuAction::locate, !model.busy && model.published));
    rows.push_back(row(language, "设置…", MenuAction::settings));
    rows.push_back(separator());
    rows.push_back(row(language, "退出 pellowmar", MenuAction::quit));
    return rows;
}

MainMenu mainMenu(UILanguage language, bool distributionBuild, bool updateReady)
{
    MainMenu menu;
    menu.appTitle = productName(language);
    menu.appRows.push_back(row(language, "关于 pellowmar", MenuAction::about));
    menu.appRows.push_back(separator());
    if (distributionBuild) {
        menu.appRows.push_back(row(language, "检查更新…", MenuAction::checkForUpdates));
        if (updateReady)
            menu.appRows.push_back(row(language, "重启以更新", MenuAction::restartToUpdate));
    }
    menu.appRows.push_back(row(language, "设置…", MenuAction::settings, true, "Ctrl+,"));
    menu.appRows.push_back(separator());
    // An X11 desktop hides one window at a time: there are no other
    // applications to hide or show from here.
    menu.appRows.push_back(row(language, "隐藏 pellowmar", MenuAction::hide, true, "Ctrl+H"));
    menu.appRows.push_back(separator());
    menu.appRows.push_back(row(language, "退出 pellowmar", MenuAction::quit, true, "Ctrl+Q"));

    menu.windowTitle = Copy::text("窗口", language);
    menu.windowRows.push_back(row(language, "打开 pellowmar", MenuAction::show, true, "Ctrl+0"));
    menu.windowRows.push_back(row(language, "最小化", MenuAction::minimize, true, "Ctrl+M"));
    menu.windowRows.push_back(row(language, "关闭窗口", MenuAction::closeWindow, true, "Ctrl+W"));
    return menu;
}

} // namespace pellowmar
