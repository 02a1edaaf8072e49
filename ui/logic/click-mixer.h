#pragma once
// Sums the click voices into one mono stream for the audio device. The audio
// side pulls samples (render) while the main thread starts and stops voices,
// so every call takes the mixer's lock.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace pellowmar {

class ClickMixer {
public:
    explicit ClickMixer(int voices);

    // Plays `samples` on the voice from their start, replacing what it played.
    void play(int voice, std::shared_ptr<const std::vector<float>> samples);
    void stop(int voice);
    void stopAll();
    // Writes the next `frames` samples of the sum to `out`, silence where no
    // voice plays; the sum is clipped to the range -1 to 1.
    void render(float* out, std::size_t frames);
    bool idle() const;

private:
    struct Voice {
        std::shared_ptr<const std::vector<float>> samples;
        std::size_t position = 0;
    };

    mutable std::mutex lock_;
    std::vector<Voice> voices_;
};

} // namespace pellowmar
