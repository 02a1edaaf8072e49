#pragma once
// The app's player of the click sounds. The tones are computed once, at the
// output's rate, and played on a pool of four voices taken in turn, so up to
// four clicks overlap and a fifth cuts the oldest. The output runs only around
// bursts of clicks: 0.4 seconds after the last play the voices are stopped and
// the output paused. Everything is best effort: an output that cannot be
// prepared or started plays nothing and reports nothing.
#include "model/click-sounds.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pellowmar {

// The audio output as the player drives it (a Qt audio sink in the app, a
// recording fake in tests). Each method answers at once.
class ClickOutput {
public:
    virtual ~ClickOutput() = default;

    // The device's sample rate; 0 or less when it reports none.
    virtual double outputRate() = 0;
    // Sets up mono float voices at `rate`; false when that cannot be done.
    virtual bool prepare(double rate, int voices) = 0;
    virtual bool isRunning() const = 0;
    // False when the output cannot start (for example no device).
    virtual bool start() = 0;
    virtual void pause() = 0;
    // Cuts whatever the voice plays.
    virtual void stopVoice(int voice) = 0;
    // Plays `samples` on the voice from their start.
    virtual void playOnVoice(int voice, std::shared_ptr<const std::vector<float>> samples) = 0;
};

// A one-shot timer on the main thread; starting it again replaces the pending
// call.
class IdleTimer {
public:
    virtual ~IdleTimer() = default;
    virtual void start(double seconds, std::function<void()> call) = 0;
    virtual void cancel() = 0;
};

class ClickFeedback final : public ClickSounds {
public:
    static constexpr int voiceCount = 4;
    static constexpr double idleSeconds = 0.4;

    // `applicationActive` tells whether the app is the active one: clicks of
    // an app in the background stay silent.
    ClickFeedback(bool enabled, std::unique_ptr<ClickOutput> output, std::unique_ptr<IdleTimer> timer,
        std::function<bool()> applicationActive);
    ~ClickFeedback() override;

    bool enabled() const { return enabled_; }
    // Off silences at once; on changes nothing else.
    void setEnabled(bool enabled) override;
    void play(ClickTone tone) override;
    void silence() override;

    // Whether the output and the tones are ready (after the first play that
    // could prepare them).
    bool prepared() const { return prepared_; }
    // The voice the next play takes.
    int nextVoice() const { return next_; }

private:
    bool prepare();
    void idleStop();

    bool enabled_;
    std::unique_ptr<ClickOutput> output_;
    std::unique_ptr<IdleTimer> timer_;
    std::function<bool()> applicationActive_;
    bool prepared_ = false;
    int next_ = 0;
    std::array<std::shared_ptr<const std::vector<float>>, 4> tones_;
};

} // namespace pellowmar
