/*
 * Builds round plans and memoises them by a text key. plan derives the key from the composition,
 * geometry, size, hero address and interface language, and returns the stored plan on a hit. On a
 * miss it builds the plan from the factory's choreography and the composition's cast. Once the
 * memo grows past its limit it is emptied whole, and removePlans drops the entries of one hero.
 */
#include "stage/stage-timeline.h"

#include "content/scene-identity.h"
#include "stage/key-text.h"
#include "text/ui-language.h"

namespace pellowmar {

StageCast stageCast(const DesktopComposition& composition)
{
    StageCast cast;
    cast.performer = composition.performer;
    cast.grid = composition.grid;
    cast.scenes = composition.scenes;
    for (std::int64_t id : composition.scenes) {
        // An id without an identity still gets an empty entry, so sceneKeys stays aligned with
        // scenes by index.
        auto identity = SceneIdentity::identity(id);
        cast.sceneKeys.push_back(identity ? identity->key : std::string());
    }
    return cast;
}

StageTimeline& StageTimeline::shared()
{
    static StageTimeline timeline;
    return timeline;
}

std::string StageTimeline::memoKey(const DesktopComposition& composition, const StageGeometry& geometry,
    double size, const SpriteHero* hero)
{
    std::string key = composition.performer;
    key += '|';
    // Each list is bracketed so that no two different lists read alike.
    key += '[';
    for (std::int64_t scene : composition.scenes)
        key += std::to_string(scene) + ',';
    key += "][";
    for (const Rect& rect : geometry.rects) {
        appendKeyNumber(key, rect.x());
        appendKeyNumber(key, rect.y());
        appendKeyNumber(key, rect.width());
        appendKeyNumber(key, rect.height());
        key += ';';
    }
    key += "][";
    for (int slot : geometry.order)
        key += std::to_string(slot) + ',';
    key += "]";
    key += std::to_string(geometry.grid.rows) + 'x' + std::to_string(geometry.grid.columns) + ':';
    appendKeyNumber(key, size);
    if (hero) {
        char buffer[32];
        // The hero's address goes into the key, so two sprite objects give different keys even
        // when their contents are equal.
        std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(hero));
        key += buffer;
    } else {
        key += '-';
    }
    key += '|';
    key += UILanguage::current().rawValue();
    return key;
}

RoundPlan StageTimeline::plan(const DesktopComposition& composition, const StageGeometry& geometry, double size,
    const std::shared_ptr<const SpriteHero>& hero, const ChoreographyFactory& factory)
{
    const std::string key = memoKey(composition, geometry, size, hero.get());
    if (auto it = memo_.find(key); it != memo_.end())
        return it->second.plan;
    // The check runs before the insert below, so the memo can reach memoLimit + 1 entries;
    // clearing drops every plan, not just the oldest.
    if (memo_.size() > memoLimit)
        memo_.clear();

    RoundPlan plan;
    // Without a factory, or with a null choreography, the plan stays default, and that empty plan
    // is memoised as well.
    std::shared_ptr<const Choreography> choreography = factory ? factory(composition, hero) : nullptr;
    if (choreography)
        plan = buildRoundPlan(*choreography, stageCast(composition), geometry, hero);
    memo_[key] = CachedPlan {hero, plan};
    return plan;
}

void StageTimeline::removePlans(const SpriteHero* hero)
{
    if (!hero)
        return;
    std::erase_if(memo_, [hero](const auto& entry) { return entry.second.hero.get() == hero; });
}

} // namespace pellowmar
