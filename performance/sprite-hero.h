#pragma once
// A performer's loaded sprites as the choreographies read them. The records are
// plain values; pixels stay behind two small interfaces so that this layer needs
// no image library: the stage side implements them with its frame stores and
// images, and tests may implement them with sizes alone.
//
// A SpriteHero is loaded once and never changes afterwards; it is shared as
// std::shared_ptr<const SpriteHero> and may be read from any thread.
#include "base/geometry.h"
#include "performance/shared-text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

struct PerformanceDocument;

// Width and height of an image in pixels.
struct PixelSize {
    int width = 0;
    int height = 0;
    constexpr bool operator==(const PixelSize&) const = default;
};

// One image of the sprite folder (a scene patch state or a prop cut from the
// atlas). Only its size is visible here.
class SpriteImage {
public:
    virtual ~SpriteImage() = default;
    virtual PixelSize pixelSize() const = 0;
};

// The frames of one clip. The pixel size of a frame is known without building
// its image, so checks over every frame stay cheap.
class SpriteFrameSource {
public:
    virtual ~SpriteFrameSource() = default;
    virtual std::size_t count() const = 0;
    // The size of frame `index`; an index outside [0, count) answers {0, 0}.
    virtual PixelSize pixelSize(std::size_t index) const = 0;
};

// One frame's entry of "registration.json". Values are held as read; the loader
// checks those that later stages rely on (anchor, displayScale, airLift,
// bodyBounds, calibratedStandingHeight) for the clips it loads.
struct SpriteRegistration {
    std::vector<double> anchor; // x from the left, y from the top, fractions of the frame
    double displayScale = 1;
    std::optional<double> airLift;
    std::optional<std::vector<double>> grip;
    std::optional<std::vector<double>> centre;
    std::optional<std::vector<double>> contact;
    std::optional<std::vector<double>> extent;
    std::optional<std::vector<double>> shift;
    std::optional<std::vector<double>> widgetAnchor;
    std::optional<std::vector<double>> bodyBounds;
    std::optional<double> calibratedStandingHeight;
    std::optional<std::vector<double>> inkBounds;
    std::optional<std::vector<double>> silhouette;
    std::optional<std::vector<double>> anatomyBounds;
    std::optional<std::vector<std::vector<double>>> presenceSamples;

    bool operator==(const SpriteRegistration&) const = default;
};

// A named performance timing of the manifest, in ticks of 1/24 s.
struct SpritePerformance {
    struct Timing {
        std::vector<std::int64_t> forward;
        std::vector<std::int64_t> returning; // the "return" list
        std::int64_t settle = 0;
        bool operator==(const Timing&) const = default;
    };
    SharedText name; // the title of the free route's act
    Timing timing;

    bool operator==(const SpritePerformance&) const = default;
};

// One clip: its frames, the seconds each frame lasts and whether it repeats.
struct SpriteClip {
    std::shared_ptr<const SpriteFrameSource> images;
    std::vector<double> durations; // one per frame, each finite and > 0
    bool loop = false;

    std::size_t frameCount() const { return images ? images->count() : 0; }

    // The frame shown at clip time t (seconds). A looping clip wraps around its
    // total duration (negative times count back from the end); another clip
    // holds its first frame before 0 and its last frame after the end. A time
    // that is not finite shows frame 0.
    std::size_t frameIndex(double t) const
    {
        if (!std::isfinite(t) || durations.empty())
            return 0;
        double total = 0;
        for (double d : durations)
            total += d;
        double u;
        if (loop) {
            u = std::fmod(t, total);
            if (u < 0)
                u += total;
        } else {
            u = std::clamp(t, 0.0, total);
        }
        double sum = 0;
        for (std::size_t i = 0; i < durations.size(); ++i) {
            sum += durations[i];
            if (sum > u)
                return i;
        }
        return durations.size() - 1;
    }
};

// A part of a scene picture that the performer's environment animates: the
// scene it belongs to, where it lies (fractions of the tile: x, y, width,
// height) and one image per state other than "closed".
struct ScenePatch {
    std::int64_t scene = 0;
    Rect rect;
    std::map<std::string, std::shared_ptr<const SpriteImage>> states;
};

struct SpriteHero {
    std::map<std::string, SpriteClip> clips;
    std::set<std::string> supportingClips;
    // Every row of "registration.json", also of clips that were not loaded.
    std::map<std::string, std::vector<SpriteRegistration>> registrations;
    double landingOffset = 0;
    std::map<std::string, SpritePerformance> performances;
    std::optional<double> climbGripX;
    std::optional<Point> palms;
    std::map<std::string, ScenePatch> patches;
    std::map<std::string, std::shared_ptr<const SpriteImage>> props;
    // Present only when the folder's performance document decoded and validated.
    std::shared_ptr<const PerformanceDocument> document;

    const SpriteClip* clip(const std::string& name) const
    {
        auto it = clips.find(name);
        return it == clips.end() ? nullptr : &it->second;
    }

    // The registration of frame `index` of a clip, or none when the row is
    // missing or shorter.
    const SpriteRegistration* registration(const std::string& clipName, std::size_t index) const
    {
        auto it = registrations.find(clipName);
        if (it == registrations.end() || index >= it->second.size())
            return nullptr;
        return &it->second[index];
    }
};

} // namespace pellowmar
