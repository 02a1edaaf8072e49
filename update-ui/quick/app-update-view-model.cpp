/*
 * Turns an AppUpdater's status into the flat map the update views bind to. Setting the updater or
 * the language, and every changed signal of the connected updater, runs refresh. Refresh gathers
 * the updater's inputs, computes the view state in the chosen language and replaces state only
 * when the map differs. The two invokables pass user actions to the updater and do nothing when
 * none is set.
 */
#include "update-ui/quick/app-update-view-model.h"

#include "updater/app-update-view-state.h"
#include "updater/app-updater.h"

namespace pellowmar {

namespace {

// An absent text becomes an empty QString, so the map always holds a string for that key.
QString qs(const std::optional<std::string>& text) { return text ? QString::fromStdString(*text) : QString(); }

const char* accessoryName(AppUpdateViewState::HeaderAccessory accessory)
{
    switch (accessory) {
    case AppUpdateViewState::HeaderAccessory::restartButton: return "restartButton";
    case AppUpdateViewState::HeaderAccessory::checkPill: return "checkPill";
    case AppUpdateViewState::HeaderAccessory::localText: return "localText";
    }
    // Reached only for a value outside the enum, which yields an empty accessory name.
    return "";
}

} // namespace

AppUpdateViewModel::AppUpdateViewModel(QObject* parent)
    : QObject(parent)
{
    // Fills state at once from default inputs, so views have a map before any property is set.
    refresh();
}

QObject* AppUpdateViewModel::updater() const { return updater_.data(); }

void AppUpdateViewModel::setUpdater(QObject* updater)
{
    // Anything that is not an AppUpdater casts to null and is treated as no updater.
    auto* value = qobject_cast<AppUpdater*>(updater);
    if (value == updater_)
        return;
    // Drops the old updater's connection so its changes stop refreshing this model.
    disconnect(changed_);
    updater_ = value;
    if (updater_)
        changed_ = connect(updater_, &AppUpdater::changed, this, &AppUpdateViewModel::refresh);
    emit updaterChanged();
    refresh();
}

void AppUpdateViewModel::setLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    emit languageChanged();
    refresh();
}

void AppUpdateViewModel::refresh()
{
    AppUpdateViewInputs inputs;
    // With no updater, or once the QPointer has cleared because the updater was destroyed, the
    // default inputs describe a local build.
    if (updater_) {
        inputs.distributionBuild = updater_->distributionBuild();
        inputs.status = updater_->status();
        inputs.canCheck = updater_->canCheckForUpdates();
        inputs.displayVersion = updater_->displayVersion();
    }
    // An unrecognized language string falls back to English.
    const UILanguage language = UILanguage::fromRawValue(language_.toStdString()).value_or(UILanguage::en);
    const AppUpdateViewState view = appUpdateViewState(inputs, language);
    QVariantMap map;
    map["cardShowsRestart"] = view.cardShowsRestart;
    map["title"] = QString::fromStdString(view.title);
    map["displayVersion"] = QString::fromStdString(view.displayVersion);
    map["accessory"] = QString::fromLatin1(accessoryName(view.accessory));
    map["checkEnabled"] = view.checkEnabled;
    map["accessoryText"] = QString::fromStdString(view.accessoryText);
    map["showsStatusRow"] = view.showsStatusRow;
    map["showsProgress"] = view.showsProgress;
    map["statusText"] = QString::fromStdString(view.statusText);
    map["statusVersion"] = qs(view.statusVersion);
    map["lastCheckText"] = qs(view.lastCheckText);
    map["localNote"] = qs(view.localNote);
    map["error"] = qs(view.error);
    // Skipping equal maps keeps stateChanged from firing when an updater change does not alter
    // what is shown.
    if (map != state_) {
        state_ = std::move(map);
        emit stateChanged();
    }
}

void AppUpdateViewModel::checkForUpdates()
{
    if (updater_ && updater_->canCheckForUpdates())
        updater_->checkForUpdates();
}

void AppUpdateViewModel::installReadyUpdate()
{
    if (updater_)
        updater_->installReadyUpdate();
}

} // namespace pellowmar
