/*
 * Checks the synthesised click tones. The tests cover their length at 48 kHz and at 44.1 kHz,
 * silent first and last samples, and a peak between 0.05 and 0.22. They also check how many
 * harmonics fit under a given rate, and that the loudest 1920-sample window reaches each tone's
 * target level unless the peak hit its limit.
 */
#include "ui/logic/click-tones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

namespace pellowmar {
namespace {

struct ToneCase {
    const char* name;
    ClickTone tone;
    std::size_t samplesAt48k;
};

// Makes failure messages and case names show the case's name rather than its bytes.
void PrintTo(const ToneCase& c, std::ostream* out)
{
    *out << c.name;
}

class ToneSamples : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneSamples, LengthZeroEndsAndPeak)
{
    const ToneCase& c = GetParam();
    const std::vector<float> samples = toneSamples(c.tone, 48000);
    ASSERT_EQ(samples.size(), c.samplesAt48k);
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_EQ(samples.back(), 0.0f);
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_LE(peak, 0.22f);
    // Loud enough to be heard: the limit or the loudness target is reached.
    EXPECT_GT(peak, 0.05f);
}

// The last argument names each instantiated case after its name field, giving names such as
// Tones/ToneSamples.LengthZeroEndsAndPeak/tap.
INSTANTIATE_TEST_SUITE_P(Tones, ToneSamples,
    testing::Values(ToneCase {"tap", ClickTone::Tap, 3216}, ToneCase {"select", ClickTone::Select, 6048},
        ToneCase {"toggle", ClickTone::Toggle, 6912}, ToneCase {"confirm", ClickTone::Confirm, 11808}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ToneSynthesis, HarmonicCountsAt48k)
{
    EXPECT_EQ(harmonicCount(440, 48000), 9);
    EXPECT_EQ(harmonicCount(523.25, 48000), 9);
    EXPECT_EQ(harmonicCount(659.25, 48000), 9);
    EXPECT_EQ(harmonicCount(783.99, 48000), 8);
    EXPECT_EQ(harmonicCount(880, 48000), 7);
    EXPECT_EQ(harmonicCount(1174.66, 48000), 5);
    // A low rate caps the harmonics under 0.45 x rate, never below one.
    EXPECT_EQ(harmonicCount(1174.66, 2000), 1);
}

TEST(ToneSynthesis, TheLoudestWindowMeetsTheTargetUnlessThePeakLimits)
{
    for (ClickTone tone : allClickTones) {
        const std::vector<float> samples = toneSamples(tone, 48000);
        const std::size_t window = 1920;
        double loudest = 0;
        // Slides the window one sample at a time and keeps the largest sum of squares.
        for (std::size_t start = 0; start + window <= samples.size(); ++start) {
            double sum = 0;
            for (std::size_t i = start; i < start + window; ++i)
                sum += double(samples[i]) * samples[i];
            loudest = std::max(loudest, sum);
        }
        // The RMS of the loudest window in decibels: 20 · log10(sqrt(sum / 1920)).
        const double level = 20 * std::log10(std::sqrt(loudest / window));
        float peak = 0;
        for (float s : samples)
            peak = std::max(peak, std::abs(s));
        const double target = toneDefinition(tone).targetLevel;
        // 0.2199 sits just under the 0.22 peak ceiling. A tone that reaches the ceiling may fall
        // short of its target, so for it only the upper bound is checked.
        if (peak < 0.2199f)
            EXPECT_NEAR(level, target, 0.01) << static_cast<int>(tone);
        else
            EXPECT_LE(level, target + 0.01) << static_cast<int>(tone);
    }
}

TEST(ToneSynthesis, OtherRatesScaleTheLength)
{
    EXPECT_EQ(toneSamples(ClickTone::Confirm, 44100).size(), 10849u); // round(44100 x 0.246) = round(10848.6)
    EXPECT_EQ(toneSamples(ClickTone::Tap, 44100).size(), 2955u);      // round(2954.7)
}

} // namespace
} // namespace pellowmar
