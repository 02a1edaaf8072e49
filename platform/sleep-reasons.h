#pragma once
// Why the desktop is asleep to the user: the machine sleeps, the session is
// locked, the session is behind another user's, a screen saver shows, or the
// X server blanked the screens itself. Each source tells only its own beginnings and
// ends, and they overlap: a machine that wakes behind a screen saver still
// running is asleep to the user until the screen saver ends. The app pauses
// when the first reason begins and goes on when the last one has ended.
#include <functional>
#include <set>

namespace pellowmar {

enum class SleepReason { machineSleep, sessionLocked, sessionAway, screenSaver, displayBlanked };

class SleepReasons {
public:
    // `fellAsleep` runs when the first reason begins, `wokeUp` when the last
    // one ends; each once per change.
    SleepReasons(std::function<void()> fellAsleep, std::function<void()> wokeUp);

    // A reason that has begun already, or has not begun, changes nothing:
    // sources repeat themselves and may end what began before the app
    // listened.
    void begin(SleepReason reason);
    void end(SleepReason reason);

    bool asleep() const { return !held_.empty(); }

private:
    std::function<void()> fellAsleep_;
    std::function<void()> wokeUp_;
    std::set<SleepReason> held_;
};

} // namespace pellowmar
