// The settings controls: the rest between rounds, the interface language and
// the system language it may follow, click sounds and opening at login. Each
// stores the choice where the next start reads it and takes effect as far as
// it can without a restart.
#include "model/pellowmar-model.h"

#include "model/click-sounds.h"
#include "model/error-description.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/model-texts.h"
#include "model/user-settings.h"
#include "stage/stage-player.h"
#include "store/defaults.h"
#include "store/language-override.h"
#include "text/copy.h"
#include "text/preferred-languages.h"

namespace pellowmar {

void PellowmarModel::setFrequency(Frequency frequency)
{
    setFrequencyValue(frequency);
    setFrequencyMenu(false);
    settings::frequency.write(*defaults_, frequency);
    // A rest in progress is shortened or lengthened now.
    desktop_->setRestInterval(restSeconds(frequency));
    desktop_->update();
    showNotice(pellowmar::frequencyNotice(label(frequency), state().language));
}

void PellowmarModel::setLanguagePreference(const QString& preference)
{
    if (const auto value = LanguagePreference::fromRawValue(stdText(preference)))
        setLanguagePreference(*value);
}

void PellowmarModel::setLanguagePreference(LanguagePreference preference)
{
    if (preference == state().languagePreference)
        return;
    setLanguagePreferenceValue(preference);
    settings::language.write(*defaults_, preference);
    writeLanguageOverride(preference, *defaults_);
    const bool restart = languageRestartNeeded();
    setLanguageRestartPrompt(restart);
    if (!restart)
        applySharedPreferences();
}

void PellowmarModel::applySharedPreferences()
{
    const LanguagePreference preference = state().languagePreference;
    activeLanguagePreference_ = preference;
    const UILanguage language = preference.resolved();
    setLanguage(language);
    UILanguage::setCurrent(language);
    setLanguageRestartPrompt(false);
    if (store_.syncSharedPreferences(preference))
        reloadWidgetsSoon();
}

void PellowmarModel::checkSystemLanguage()
{
    if (activeLanguagePreference_ != LanguagePreference::system)
        return;
    // The prompt is only ever raised here; the relaunch clears it.
    if (UILanguage::resolve(systemPreferredLanguages()) != state().language)
        setLanguageRestartPrompt(true);
}

void PellowmarModel::relaunchForLanguage()
{
    if (relaunchForLanguage_)
        relaunchForLanguage_();
}

void PellowmarModel::toggleSound()
{
    const bool on = !state().soundOn;
    setSoundOn(on);
    settings::sound.write(*defaults_, on);
    if (!feedback_)
        return;
    feedback_->setEnabled(on);
    if (on)
        feedback_->play(ClickTone::Toggle);
    else
        feedback_->silence();
}

void PellowmarModel::toggleLoginItem()
{
    const bool wasOn = state().loginEnabled;
    const UILanguage language = state().language;
    std::optional<std::string> failure;
    try {
        if (services_.setLoginItem)
            services_.setLoginItem(!wasOn);
    } catch (const std::exception& error) {
        failure = failureText("登录项设置未完成", error, language, "changing the login item");
    }
    const bool nowOn = services_.loginItemEnabled ? services_.loginItemEnabled() : false;
    setLoginEnabled(nowOn);
    if (failure) {
        setInlineStatus(failure);
    } else if (nowOn != wasOn) {
        setInlineStatus(std::nullopt);
    } else {
        // Nothing failed, yet the switch did not move: the entry did not land
        // where the desktop looks for it, so the user is shown that folder.
        const std::string folder = services_.loginItemFolder ? services_.loginItemFolder() : "~/.config/autostart";
        setInlineStatus(loginItemHint(!wasOn, folder, language));
    }
}

} // namespace pellowmar
