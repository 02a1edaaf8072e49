/*
 * Derives the update panel's texts and flags from the updater's status and build kind, in a given
 * language. appUpdateViewState builds the whole view state and uses appUpdateStatusText for the
 * status line. A local build gets only a note and the local-build accessory. A distribution build
 * gets either the restart button or the check pill, plus the status row.
 */
#include "updater/app-update-view-state.h"

#include "text/copy.h"

#include <QLocale>

namespace pellowmar {

std::string appUpdateStatusText(const AppUpdateStatus& status, UILanguage language)
{
    switch (status.phase) {
    // The idle text depends on whether lastCheck is set.
    case AppUpdatePhase::idle: return Copy::text(status.lastCheck ? "已是最新版本" : "尚未检查更新", language);
    case AppUpdatePhase::checking: return Copy::text("正在检查更新…", language);
    case AppUpdatePhase::downloading: return Copy::text("正在下载更新…", language);
    case AppUpdatePhase::ready: return Copy::text("重启以更新", language);
    case AppUpdatePhase::installing: return Copy::text("正在安装更新…", language);
    case AppUpdatePhase::failed: return Copy::text("更新暂未完成", language);
    }
    // Reached only for a phase outside the enum, which gives an empty status text.
    return {};
}

AppUpdateViewState appUpdateViewState(const AppUpdateViewInputs& inputs, UILanguage language)
{
    const auto& status = inputs.status;
    // A ready phase counts only in a distribution build, so a local build never offers the
    // restart.
    const bool ready = inputs.distributionBuild && status.phase == AppUpdatePhase::ready;
    AppUpdateViewState state;
    state.cardShowsRestart = ready;
    state.title = Copy::text("App 更新", language);
    state.displayVersion = inputs.displayVersion;
    state.error = status.error;
    if (!inputs.distributionBuild) {
        state.accessory = AppUpdateViewState::HeaderAccessory::localText;
        state.accessoryText = Copy::text("本机更新", language);
        state.localNote = Copy::text("本地开发版，仅通过本机安装更新。", language);
        // Returning here leaves the status row, progress, checkEnabled and cardShowsRestart at
        // their false defaults.
        return state;
    }
    if (ready) {
        state.accessory = AppUpdateViewState::HeaderAccessory::restartButton;
        state.accessoryText = Copy::text("重启以更新", language);
    } else {
        state.accessory = AppUpdateViewState::HeaderAccessory::checkPill;
        state.accessoryText = Copy::text("检查更新…", language);
        state.checkEnabled = inputs.canCheck;
    }
    state.showsStatusRow = true;
    state.showsProgress = status.phase == AppUpdatePhase::checking || status.phase == AppUpdatePhase::downloading
        || status.phase == AppUpdatePhase::installing;
    state.statusText = appUpdateStatusText(status, language);
    state.statusVersion = status.version;
    if (status.lastCheck) {
        // A time of day in the interface language's own convention, local time.
        const QLocale locale(QString::fromLatin1(language.rawValue().data(), language.rawValue().size()).replace('-', '_'));
        state.lastCheckText = locale.toString(status.lastCheck->toLocalTime().time(), QLocale::ShortFormat).toStdString();
    }
    return state;
}

} // namespace pellowmar
