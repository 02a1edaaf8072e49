/*
 * Synthesises each click tone from its note table. toneSamples fills a double buffer note by note,
 * each note mixing a three-term odd-harmonic wave with harmonicCount weighted harmonics under
 * attack, release and exponential envelopes. It then scales the whole buffer so its loudest 40 ms
 * window meets the target level, caps the peak at tonePeakLimit and converts to float.
 */
#include "ui/logic/click-tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pellowmar {

// Any tone other than Tap, Select and Toggle falls through to the Confirm table; each table is
// built once, on first use.
const ToneDefinition& toneDefinition(ClickTone tone)
{
    static const ToneDefinition tap {0.067, -24, {{0, 659.25, 0.067, 1.0, 14}}};
    static const ToneDefinition select {0.126, -24, {{0, 659.25, 0.060, 0.82, 10}, {0.062, 880, 0.064, 1.0, 11}}};
    static const ToneDefinition toggle {0.144, -24, {{0, 440, 0.065, 0.85, 12}, {0.072, 659.25, 0.072, 1.0, 11}}};
    static const ToneDefinition confirm {0.246, -23.5,
        {{0, 523.25, 0.068, 0.74, 8}, {0.069, 783.99, 0.068, 0.86, 8}, {0.138, 1174.66, 0.108, 1.0, 13}}};
    switch (tone) {
    case ClickTone::Tap:
        return tap;
    case ClickTone::Select:
        return select;
    case ClickTone::Toggle:
        return toggle;
    case ClickTone::Confirm:
        break;
    }
    return confirm;
}

int harmonicCount(double pitch, double sampleRate)
{
    // Example at 48000 Hz: the ceiling is min(21600, 6500) = 6500, so a 659.25 Hz note gets
    // trunc(9.86) = 9 harmonics and a 1174.66 Hz note gets 5.
    const double ceiling = std::min(0.45 * sampleRate, 6500.0);
    const auto count = static_cast<long long>(std::trunc(ceiling / pitch));
    return static_cast<int>(std::clamp<long long>(count, 1, 9));
}

std::vector<float> toneSamples(ClickTone tone, double sampleRate)
{
    using std::numbers::pi;
    const ToneDefinition& definition = toneDefinition(tone);
    // At 48000 Hz the Tap tone of 0.067 s has 3216 samples.
    const auto total = static_cast<long long>(std::round(sampleRate * definition.duration));
    std::vector<double> samples(static_cast<std::size_t>(std::max(total, 0LL)), 0.0);
    const long long count = static_cast<long long>(samples.size());

    for (const ToneNote& note : definition.notes) {
        const auto first = static_cast<long long>(std::round(sampleRate * note.start));
        const auto length = static_cast<long long>(std::round(sampleRate * note.duration));
        // A note running past the buffer is cut at its end; one starting past it writes nothing,
        // as written is then zero or less.
        const long long written = std::min(count - first, length);
        const int harmonics = harmonicCount(note.pitch, sampleRate);
        std::vector<double> weights(static_cast<std::size_t>(harmonics) + 1, 0.0);
        for (int k = 1; k <= harmonics; ++k)
            weights[k] = std::exp(-0.18 * k) * std::sin(0.375 * pi * k) / k;

        const double step = 2 * pi * note.pitch / sampleRate;
        double phase = 0;
        for (long long j = 0; j < written; ++j) {
            // The phase advances before use, so sample j sits at j + 1 steps.
            phase += step;
            const double t = static_cast<double>(j) / sampleRate;
            // The attack rises over the first 2 ms and the release falls over the note's last 12
            // ms; both are squared sine ramps, so each starts and ends with zero slope.
            const double attack = std::sin(std::min(t / 0.002, 1.0) * pi / 2);
            const double release = std::sin(std::min((note.duration - t) / 0.012, 1.0) * pi / 2);
            const double envelope = std::exp(-note.decay * t) * attack * attack * release * release;
            const double triangle = std::sin(phase) - std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25;
            double harmonic = 0;
            for (int k = 1; k <= harmonics; ++k)
                harmonic += weights[k] * std::sin(k * phase);
            samples[static_cast<std::size_t>(first + j)] += envelope * note.gain * (0.32 * triangle + 0.68 * harmonic);
        }
    }

    // Loudness over the loudest window of 40 ms.
    const long long window = std::min(static_cast<long long>(std::round(0.04 * sampleRate)), count);
    double loudest = 0;
    if (window > 0) {
        double sum = 0;
        for (long long i = 0; i < window; ++i)
            sum += samples[i] * samples[i];
        loudest = sum;
        // A sliding sum: each step adds the new sample's square and drops the one leaving the
        // window, so the search takes one pass.
        for (long long i = window; i < count; ++i) {
            sum += samples[i] * samples[i] - samples[i - window] * samples[i - window];
            loudest = std::max(loudest, sum);
        }
    }
    // Example: a loudest mean square of 0.0001 gives rms 0.01; -24 dB is about 0.0631, so the gain
    // is about 6.31. A silent buffer is kept from dividing by zero by the 1e-9 floor.
    const double rms = window > 0 ? std::sqrt(std::max(loudest, 0.0) / window) : 0;
    double gain = std::pow(10.0, definition.targetLevel / 20) / std::max(rms, 1e-9);

    double peak = 0;
    for (double sample : samples)
        peak = std::max(peak, std::abs(sample));
    // The peak cap only lowers the gain: gain times peak of 0.44 halves it, while 0.1 leaves it as
    // it is.
    if (gain * peak > 1e-9)
        gain *= std::min(tonePeakLimit / (gain * peak), 1.0);

    std::vector<float> out(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = static_cast<float>(samples[i] * gain);
    // Forcing both ends to exactly 0 means every play starts and ends at silence.
    if (!out.empty()) {
        out.front() = 0;
        out.back() = 0;
    }
    return out;
}

} // namespace pellowmar
