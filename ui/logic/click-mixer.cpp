/*
 * Keeps one playback cursor per voice over shared sample buffers and sums them on demand. play,
 * stop and stopAll reset voices under the lock, while render advances every active voice through
 * its buffer. A voice that reaches the end of its buffer is freed, and idle reports when none
 * remain.
 */
#include "ui/logic/click-mixer.h"

#include <algorithm>

namespace pellowmar {

ClickMixer::ClickMixer(int voices)
    : voices_(static_cast<std::size_t>(std::max(voices, 0)))
{
}

void ClickMixer::play(int voice, std::shared_ptr<const std::vector<float>> samples)
{
    std::lock_guard guard(lock_);
    if (voice < 0 || static_cast<std::size_t>(voice) >= voices_.size())
        return;
    voices_[voice] = {std::move(samples), 0};
}

void ClickMixer::stop(int voice)
{
    std::lock_guard guard(lock_);
    if (voice >= 0 && static_cast<std::size_t>(voice) < voices_.size())
        voices_[voice] = {};
}

void ClickMixer::stopAll()
{
    std::lock_guard guard(lock_);
    for (Voice& voice : voices_)
        voice = {};
}

void ClickMixer::render(float* out, std::size_t frames)
{
    // The voices add into out, so it must start as silence.
    std::fill(out, out + frames, 0.0f);
    std::lock_guard guard(lock_);
    for (Voice& voice : voices_) {
        if (!voice.samples)
            continue;
        const std::vector<float>& samples = *voice.samples;
        // Example: 100 samples at position 80 with 64 frames give count 20; the voice then ends
        // and frees itself.
        const std::size_t count = std::min(frames, samples.size() - voice.position);
        for (std::size_t i = 0; i < count; ++i)
            out[i] += samples[voice.position + i];
        voice.position += count;
        if (voice.position >= samples.size())
            voice = {};
    }
    // Overlapping voices can sum past full scale, hence the clip.
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

bool ClickMixer::idle() const
{
    std::lock_guard guard(lock_);
    return std::none_of(voices_.begin(), voices_.end(), [](const Voice& v) { return bool(v.samples); });
}

} // namespace pellowmar
