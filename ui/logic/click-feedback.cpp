/*
 * Plays click tones through an injected output and idle timer. The first play that passes the
 * enabled and active-app checks prepares the output once and renders every tone at its rate. After
 * that, each play takes the next voice in turn and restarts the idle timer, whose call stops all
 * voices and pauses the output. silence and setEnabled(false) cancel that timer and stop the
 * voices at once.
 */
#include "ui/logic/click-feedback.h"

#include "ui/logic/click-tones.h"

namespace pellowmar {

ClickFeedback::ClickFeedback(bool enabled, std::unique_ptr<ClickOutput> output, std::unique_ptr<IdleTimer> timer,
    std::function<bool()> applicationActive)
    : enabled_(enabled)
    , output_(std::move(output))
    , timer_(std::move(timer))
    , applicationActive_(std::move(applicationActive))
{
}

ClickFeedback::~ClickFeedback()
{
    // The pending idle call captures this, so cancelling drops it before the object goes.
    timer_->cancel();
}

void ClickFeedback::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (!enabled)
        silence();
}

void ClickFeedback::silence()
{
    timer_->cancel();
    // Before the first successful prepare there is nothing to stop, so the output is left
    // untouched.
    if (!prepared_)
        return;
    for (int voice = 0; voice < voiceCount; ++voice)
        output_->stopVoice(voice);
    if (output_->isRunning())
        output_->pause();
}

bool ClickFeedback::prepare()
{
    if (prepared_)
        return true;
    double rate = output_->outputRate();
    // The negated test also sends a NaN rate to the fallback, since a NaN compares false.
    if (!(rate > 0))
        rate = fallbackSampleRate;
    if (!output_->prepare(rate, voiceCount))
        return false;
    for (ClickTone tone : allClickTones)
        tones_[static_cast<std::size_t>(tone)] = std::make_shared<const std::vector<float>>(toneSamples(tone, rate));
    prepared_ = true;
    return true;
}

void ClickFeedback::play(ClickTone tone)
{
    if (!enabled_)
        return;
    if (applicationActive_ && !applicationActive_())
        return;
    if (!prepare())
        return;
    if (!output_->isRunning() && !output_->start())
        return;
    // With four voices the plays go 0, 1, 2, 3, 0; the fifth stops whatever voice 0 still plays
    // before reusing it.
    const int voice = next_;
    next_ = (next_ + 1) % voiceCount;
    output_->stopVoice(voice);
    output_->playOnVoice(voice, tones_[static_cast<std::size_t>(tone)]);
    // Each play restarts the 0.4 second countdown, so the output pauses only 0.4 s after the last
    // click of a burst.
    timer_->start(idleSeconds, [this] { idleStop(); });
}

void ClickFeedback::idleStop()
{
    if (!output_->isRunning())
        return;
    for (int voice = 0; voice < voiceCount; ++voice)
        output_->stopVoice(voice);
    output_->pause();
}

} // namespace pellowmar
