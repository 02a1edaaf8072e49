#pragma once
// The four click sounds, synthesised from small note tables: each note is a
// triangle-like wave plus a few harmonics under an attack, release and
// exponential fade; the whole tone is then brought to a fixed loudness and
// limited in peak. No sound files.
#include "model/app-enums.h"

#include <vector>

namespace pellowmar {

struct ToneNote {
    double start = 0;    // seconds from the tone's beginning
    double pitch = 0;    // hertz
    double duration = 0; // seconds
    double gain = 0;     // before loudness normalisation
    double decay = 0;    // per second, of the exponential fade
};

struct ToneDefinition {
    double duration = 0; // the end of the last note
    double targetLevel = 0; // dB relative to full scale, over the loudest 40 ms
    std::vector<ToneNote> notes;
};

inline constexpr ClickTone allClickTones[] = {ClickTone::Tap, ClickTone::Select, ClickTone::Toggle, ClickTone::Confirm};
inline constexpr double tonePeakLimit = 0.22;
// The rate used when the output device reports none.
inline constexpr double fallbackSampleRate = 48000;

const ToneDefinition& toneDefinition(ClickTone tone);

// How many harmonics a note of `pitch` gets: as many as fit under
// min(0.45 x rate, 6500) hertz, at least 1 and at most 9.
int harmonicCount(double pitch, double sampleRate);

// The tone's mono samples at `sampleRate`; every sample within plus or minus
// tonePeakLimit, the first and the last exactly 0.
std::vector<float> toneSamples(ClickTone tone, double sampleRate);

} // namespace pellowmar
