/*
 * Builds SpriteHero values for tests through chained calls. Each builder method writes one entry
 * of the hero it holds and returns the builder, and build copies that hero into a shared const
 * value, so later calls do not change heroes already built. FakeFrames reports a clip's frame
 * count and gives every frame the same pixel size, while FakeImage has a fixed 8 by 8 size.
 */
#pragma once
// Sprite characters made in the test: clips of a given frame count and cell
// side, registrations from a function of the frame, performances and patches,
// with sizes standing in for pixels.
#include "performance/sprite-hero.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellowmar::test {

class FakeFrames final : public SpriteFrameSource {
public:
    FakeFrames(std::size_t count, PixelSize size)
        : count_(count)
        , size_(size)
    {
    }
    std::size_t count() const override { return count_; }
    // An index past the count yields an empty size rather than failing.
    PixelSize pixelSize(std::size_t index) const override { return index < count_ ? size_ : PixelSize {}; }

private:
    std::size_t count_;
    PixelSize size_;
};

class FakeImage final : public SpriteImage {
public:
    PixelSize pixelSize() const override { return {8, 8}; }
};

class FakeHeroBuilder {
public:
    using Registrations = std::function<SpriteRegistration(int frame)>;

    // A registration anchored at the feet, a widget anchor at the slot's centre.
    static SpriteRegistration standard(int)
    {
        SpriteRegistration r;
        r.anchor = {0.5, 0.9};
        r.displayScale = 1.2;
        r.widgetAnchor = std::vector<double> {0.5, 0.5};
        return r;
    }

    // Adds or replaces the clip called name. The cell side becomes each frame's width and height,
    // and every frame lasts frameDuration. The registration rows are cleared and refilled with one
    // row per frame, so rows and frames match in count.
    FakeHeroBuilder& clip(const std::string& name, int frames, Registrations registrations = standard,
        double frameDuration = 1.0 / 24, bool loop = false, int cellSide = 64)
    {
        SpriteClip clip;
        clip.images = std::make_shared<FakeFrames>(static_cast<std::size_t>(frames), PixelSize {cellSide, cellSide});
        clip.durations.assign(static_cast<std::size_t>(frames), frameDuration);
        clip.loop = loop;
        hero_.clips[name] = clip;
        auto& rows = hero_.registrations[name];
        rows.clear();
        for (int i = 0; i < frames; ++i)
            rows.push_back(registrations(i));
        return *this;
    }

    FakeHeroBuilder& supporting(const std::string& name)
    {
        hero_.supportingClips.insert(name);
        return *this;
    }

    FakeHeroBuilder& performance(const std::string& name, std::vector<std::int64_t> forward,
        std::vector<std::int64_t> returning, std::int64_t settle)
    {
        // The name is stored both as the key and inside the entry.
        hero_.performances[name] = {name, {std::move(forward), std::move(returning), settle}};
        return *this;
    }

    FakeHeroBuilder& patch(const std::string& name, std::int64_t scene, const std::vector<std::string>& states)
    {
        ScenePatch patch;
        patch.scene = scene;
        // Every patch gets the same fixed rect, and each state maps to its own FakeImage.
        patch.rect = {0, 0, 0.5, 0.5};
        for (const auto& state : states)
            patch.states[state] = std::make_shared<FakeImage>();
        hero_.patches[name] = patch;
        return *this;
    }

    FakeHeroBuilder& prop(const std::string& name)
    {
        hero_.props[name] = std::make_shared<FakeImage>();
        return *this;
    }

    FakeHeroBuilder& document(std::shared_ptr<const PerformanceDocument> document)
    {
        hero_.document = std::move(document);
        return *this;
    }

    // Direct access for a test that breaks one value.
    SpriteHero& hero() { return hero_; }

    // Copies the hero, so the builder can be changed and built again; the frame sources and images
    // inside are shared through their shared_ptr members, not copied.
    std::shared_ptr<const SpriteHero> build() const { return std::make_shared<const SpriteHero>(hero_); }

private:
    SpriteHero hero_;
};

} // namespace pellowmar::test
