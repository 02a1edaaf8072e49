/*
 * Tests ClickFeedback against a recording output and a hand-fired timer, and tests ClickMixer on
 * its own. RecordingOutput and ManualTimer write every request into OutputLog and TimerLog, which
 * the fixture owns. A test therefore sets the rate or the failure switches before calling make()
 * and reads the logs afterwards. The fixture's active flag is read through the lambda given to
 * ClickFeedback, so changing it after construction still takes effect. fireTimer runs the callback
 * stored by the last timer start, standing in for the idle timeout.
 */
#include "ui/logic/click-feedback.h"
#include "ui/logic/click-mixer.h"
#include "ui/logic/click-tones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

// The output as a log of what the player asked of it.
struct OutputLog {
    // Every call to the output in order, as text such as "prepare 4", "start", "stop 0" or "play
    // 1", so tests can compare whole sequences.
    std::vector<std::string> events;
    // Returned by outputRate; a test sets it to 0 to check the fallback rate.
    double rate = 48000;
    double preparedRate = 0;
    // Failure switches: prepare returns prepareWorks, and start returns startWorks and also copies
    // it into running, so a failed start leaves the output stopped.
    bool prepareWorks = true;
    bool startWorks = true;
    bool running = false;
    // The sample count of each buffer given to playOnVoice, in the order the buffers were played.
    std::vector<std::size_t> playedLengths;
};

// Holds only a reference to the log, so the log must outlive the ClickFeedback that owns this
// output; the fixture's member log does.
class RecordingOutput : public ClickOutput {
public:
    explicit RecordingOutput(OutputLog& log) : log_(log) { }

    double outputRate() override { return log_.rate; }
    bool prepare(double rate, int voices) override
    {
        log_.events.push_back("prepare " + std::to_string(voices));
        log_.preparedRate = rate;
        return log_.prepareWorks;
    }
    bool isRunning() const override { return log_.running; }
    bool start() override
    {
        log_.events.push_back("start");
        log_.running = log_.startWorks;
        return log_.startWorks;
    }
    void pause() override
    {
        log_.events.push_back("pause");
        log_.running = false;
    }
    void stopVoice(int voice) override { log_.events.push_back("stop " + std::to_string(voice)); }
    void playOnVoice(int voice, std::shared_ptr<const std::vector<float>> samples) override
    {
        log_.events.push_back("play " + std::to_string(voice));
        log_.playedLengths.push_back(samples->size());
    }

private:
    OutputLog& log_;
};

// A timer the test fires by hand.
struct TimerLog {
    double seconds = 0;
    // Holds the callback from the latest start. A new start replaces it and cancel clears it, so a
    // null value means no idle stop is armed.
    std::function<void()> pending;
    int starts = 0;
};

class ManualTimer : public IdleTimer {
public:
    explicit ManualTimer(TimerLog& log) : log_(log) { }
    void start(double seconds, std::function<void()> call) override
    {
        ++log_.starts;
        log_.seconds = seconds;
        log_.pending = std::move(call);
    }
    void cancel() override { log_.pending = nullptr; }

private:
    TimerLog& log_;
};

class ClickFeedbackTest : public testing::Test {
protected:
    ClickFeedback make(bool enabled = true)
    {
        // Each call makes a fresh output and timer that share the fixture's logs, so two
        // ClickFeedback objects in one test write into the same logs.
        return ClickFeedback(enabled, std::make_unique<RecordingOutput>(output), std::make_unique<ManualTimer>(timer),
            [this] { return active; });
    }
    void fireTimer()
    {
        // Clears pending before calling it, so a callback that arms the timer again keeps its new
        // callback instead of having it wiped.
        auto call = std::exchange(timer.pending, nullptr);
        ASSERT_TRUE(call);
        call();
    }
    std::vector<std::string> playedVoices() const
    {
        std::vector<std::string> played;
        for (const auto& e : output.events) {
            if (e.starts_with("play "))
                played.push_back(e);
        }
        return played;
    }

    OutputLog output;
    TimerLog timer;
    bool active = true;
};

TEST_F(ClickFeedbackTest, FivePlaysGoRoundTheFourVoicesCuttingEachFirst)
{
    ClickFeedback feedback = make();
    for (int i = 0; i < 5; ++i)
        feedback.play(ClickTone::Tap);
    // The fifth play wraps back to voice 0, which leaves nextVoice at 1.
    EXPECT_EQ(playedVoices(), (std::vector<std::string> {"play 0", "play 1", "play 2", "play 3", "play 0"}));
    EXPECT_EQ(feedback.nextVoice(), 1);
    // Prepared once with four voices, started once; each play stops its voice first.
    EXPECT_EQ(std::count(output.events.begin(), output.events.end(), "prepare 4"), 1);
    EXPECT_EQ(std::count(output.events.begin(), output.events.end(), "start"), 1);
    // events[0] and events[1] are the prepare and the start, so the first stop and play pair sits
    // at indices 2 and 3.
    EXPECT_EQ(output.events[2], "stop 0");
    EXPECT_EQ(output.events[3], "play 0");
}

TEST_F(ClickFeedbackTest, IdleStopComesPointFourSecondsAfterTheLastPlay)
{
    ClickFeedback feedback = make();
    feedback.play(ClickTone::Tap);
    EXPECT_EQ(timer.seconds, 0.4);
    // A second play before the timer fired re-arms it: the output keeps running.
    feedback.play(ClickTone::Select);
    // Each play arms the timer again, so two plays give two starts.
    EXPECT_EQ(timer.starts, 2);
    EXPECT_TRUE(output.running);
    output.events.clear();
    fireTimer();
    // When the idle stop fires, it stops all four voices and then pauses the output.
    EXPECT_EQ(output.events, (std::vector<std::string> {"stop 0", "stop 1", "stop 2", "stop 3", "pause"}));
    EXPECT_FALSE(output.running);
    // The next play starts the paused output again.
    feedback.play(ClickTone::Confirm);
    EXPECT_TRUE(output.running);
}

TEST_F(ClickFeedbackTest, SilentWhenDisabledOrInTheBackground)
{
    ClickFeedback off = make(false);
    off.play(ClickTone::Tap);
    EXPECT_TRUE(output.events.empty());
    // Nothing was played, so the voice counter stays where it began.
    EXPECT_EQ(off.nextVoice(), 0);

    ClickFeedback feedback = make();
    // The active flag is read at play time, so turning it off after construction silences this
    // feedback.
    active = false;
    feedback.play(ClickTone::Tap);
    EXPECT_TRUE(output.events.empty());
    EXPECT_EQ(feedback.nextVoice(), 0);
}

TEST_F(ClickFeedbackTest, TurningOffSilencesAtOnce)
{
    ClickFeedback feedback = make();
    feedback.play(ClickTone::Toggle);
    output.events.clear();
    feedback.setEnabled(false);
    EXPECT_EQ(output.events, (std::vector<std::string> {"stop 0", "stop 1", "stop 2", "stop 3", "pause"}));
    EXPECT_FALSE(timer.pending);
    // On again changes nothing by itself.
    output.events.clear();
    feedback.setEnabled(true);
    EXPECT_TRUE(output.events.empty());
}

TEST_F(ClickFeedbackTest, NoDeviceIsSilenceNotAnError)
{
    output.startWorks = false;
    ClickFeedback feedback = make();
    EXPECT_NO_THROW(feedback.play(ClickTone::Tap));
    // Because start failed, no voice was played and no idle timer was armed.
    EXPECT_TRUE(playedVoices().empty());
    EXPECT_FALSE(timer.pending);

    output.prepareWorks = false;
    output.startWorks = true;
    ClickFeedback refused = make();
    refused.play(ClickTone::Tap);
    EXPECT_FALSE(refused.prepared());
    // A failed preparation is tried again by the next play.
    output.prepareWorks = true;
    refused.play(ClickTone::Tap);
    EXPECT_TRUE(refused.prepared());
    // Only the second play reached a voice; the first one ended at the failed prepare.
    EXPECT_EQ(playedVoices().size(), 1u);
}

TEST_F(ClickFeedbackTest, AnUnknownRateMeans48k)
{
    output.rate = 0;
    ClickFeedback feedback = make();
    feedback.play(ClickTone::Confirm);
    EXPECT_EQ(output.preparedRate, 48000);
    ASSERT_EQ(output.playedLengths.size(), 1u);
    // 11808 is the confirm tone's length at 48000 in the tone tests, which shows the buffer was
    // made at the fallback rate.
    EXPECT_EQ(output.playedLengths[0], 11808u);
}

TEST(ClickMixer, SumsVoicesAndFreesThemAtTheirEnd)
{
    ClickMixer mixer(4);
    EXPECT_TRUE(mixer.idle());
    mixer.play(0, std::make_shared<const std::vector<float>>(std::vector<float> {0.5f, 0.5f, 0.5f}));
    mixer.play(1, std::make_shared<const std::vector<float>>(std::vector<float> {0.25f, 0.7f}));
    float out[4];
    // The first two frames sum the voices: 0.5 + 0.25 = 0.75, and 0.5 + 0.7 = 1.2, which is
    // clipped to 1.
    mixer.render(out, 2);
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    EXPECT_FLOAT_EQ(out[1], 1.0f); // 1.2, clipped
    // Voice 0 has one sample left (0.5) and voice 1 has none, so frame 0 is 0.5 and the later
    // frames are silent; both voices end here, leaving the mixer idle.
    mixer.render(out, 4);
    EXPECT_FLOAT_EQ(out[0], 0.5f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_TRUE(mixer.idle());
    mixer.play(2, std::make_shared<const std::vector<float>>(std::vector<float> {0.1f}));
    // Stopping a voice before any render drops its samples, so the next frame is silent.
    mixer.stop(2);
    mixer.render(out, 1);
    EXPECT_FLOAT_EQ(out[0], 0.0f);
}

} // namespace
} // namespace pellowmar
