#pragma once
// Loading a performer's sprite folder into a SpriteHero, and the two questions
// the stage asks of loaded sprites many times per second: which frame a clip
// shows at a time, and which image and registration belong to it.
#include "performance/sprite-hero.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// Loads the sprite folder whose "manifest.json" is at `manifest`, with the
// clips the performer plays. Checks every value the stage relies on and throws
// SpriteLoadError with the first rule that fails; errors of reading a file
// (FileError), of decoding a JSON file (JsonError) and of the sheet's PNG data
// (SpritePNGError) are thrown unchanged. Reads only; runs on the calling thread;
// a failure leaves nothing behind.
std::shared_ptr<const SpriteHero> loadSpriteHero(const std::filesystem::path& manifest,
    const std::vector<std::string>& clips);

// The image of one frame of a loaded clip, built on demand for a packed sheet.
// A clip that is not loaded, or a position outside it, gives a null image.
QImage heroFrameImage(const SpriteHero& hero, const std::string& clip, std::int64_t frame);

// The frame the stage draws for a clip at a moment.
struct ResolvedFrame {
    QImage image;
    // Points into the hero's registrations; null when the clip's row has no
    // entry at this position.
    const SpriteRegistration* registration = nullptr;
    std::size_t index = 0;
};

// With an explicit frame, that frame clamped into the clip; otherwise the
// frame the clip's timing shows at `time`. A clip that is not loaded or has no
// frames resolves to a null image without registration.
ResolvedFrame resolveFrame(const SpriteHero& hero, const std::string& clip, std::optional<std::int64_t> frame,
    double time);

} // namespace pellowmar
