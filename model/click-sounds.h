#pragma once
// The app's one player of the click sounds, as the model drives it: on or off
// with the "sound" setting, a tone for the model's own confirmations, and
// silence at once when sound is switched off. The views' kit provides the
// player; without one the model is silent.
#include "model/app-enums.h"

namespace pellowmar {

class ClickSounds {
public:
    virtual ~ClickSounds() = default;

    virtual void setEnabled(bool enabled) = 0;
    // Plays the tone when enabled (and the app is active); otherwise nothing.
    virtual void play(ClickTone tone) = 0;
    // Stops whatever plays and any pending work at once.
    virtual void silence() = 0;
};

} // namespace pellowmar
