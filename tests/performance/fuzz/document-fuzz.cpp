// Decodes, validates and plays downloaded performance documents. A document
// that validates is played by its choreography on several stages with sprites
// made up from its own contract, and every plan is evaluated across the round:
// nothing a download holds may crash, hang or exhaust memory.
#include "performance/document-choreography.h"
#include "base/json.h"
#include "performance/document-performer.h"
#include "performance/free-route-choreography.h"
#include "tests/performance/fake-hero.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace pellowmar;

namespace {

// Every third frame gets widget anchor y 0.9 instead of 0.5, and even frames get ink bounds. This
// way plans see frames both with and without these optional fields. Frame 0 has both.
SpriteRegistration registrationFor(int frame, double displayScale)
{
    SpriteRegistration r;
    r.anchor = {0.5, 0.9};
    r.displayScale = displayScale;
    r.airLift = 0.05;
    r.grip = std::vector<double> {0.5, 0.2};
    r.centre = std::vector<double> {0.5, 0.5};
    r.widgetAnchor = std::vector<double> {0.5, frame % 3 == 0 ? 0.9 : 0.5};
    if (frame % 2 == 0)
        r.inkBounds = std::vector<double> {0.1, 0.1, 0.9, 0.9};
    return r;
}

// Builds the sprite only from the document's own contract. It registers each listed clip and
// supporting clip, one performance per outfit entry, environment patches and props.
std::shared_ptr<const SpriteHero> heroFor(const std::shared_ptr<const PerformanceDocument>& document)
{
    test::FakeHeroBuilder builder;
    const auto& contract = document->sprite;
    const double scale = contract.displayScale.value_or(1.0);
    for (const auto& [name, count] : contract.clips) {
        // Frame counts are the document's; sprites beyond a few hundred frames add nothing here.
        const int frames = static_cast<int>(std::clamp<std::int64_t>(count, 0, 300));
        builder.clip(name, frames, [scale](int frame) { return registrationFor(frame, scale); }, 1.0 / 24, false,
            static_cast<int>(std::clamp<std::int64_t>(contract.cellSide.value_or(64), 1, 4096)));
    }
    for (const auto& name : contract.supportingClips)
        builder.supporting(name);
    if (document->freeRoute) {
        for (const auto& [key, outfit] : document->freeRoute->outfits)
            builder.performance(outfit, {2, 2, 2, 2, 2, 2}, {2, 2, 2, 2, 2}, 3);
    }
    if (document->environment) {
        for (const auto& loop : *document->environment)
            builder.patch(loop.patch, 101, loop.states);
    }
    if (document->props) {
        for (const auto& prop : *document->props)
            builder.prop(prop.image);
    }
    builder.document(document);
    return builder.build();
}

// Uses the same layout as the fixtures' default grid: a 180-point stride, 164-point slots, and row
// 0 on top.
StageGeometry geometry(int rows, int columns)
{
    StageGeometry g;
    g.grid = {rows, columns};
    for (int i = 0; i < rows * columns; ++i) {
        g.rects.push_back({180.0 * (i % columns), 180.0 * (rows - 1 - i / columns), 164, 164});
        g.order.push_back(i);
    }
    return g;
}

StageCast cast(const PerformanceDocument& document, int rows, int columns)
{
    StageCast c;
    c.performer = document.performer;
    c.grid = {rows, columns};
    std::vector<std::string> keys;
    if (document.freeRoute) {
        for (const auto& [key, outfit] : document.freeRoute->outfits)
            keys.push_back(key);
    }
    for (int i = 0; i < rows * columns; ++i) {
        c.scenes.push_back(101 + i);
        // Outfit keys are reused cyclically, so every cell of a free-route cast has an outfit key.
        // With 3 keys on 2 × 2, cells 0 to 3 get keys 0, 1, 2, 0. Without keys the names are
        // "k/s<i>".
        c.sceneKeys.push_back(keys.empty() ? "k/s" + std::to_string(i) : keys[static_cast<std::size_t>(i) % keys.size()]);
    }
    return c;
}

void play(const Choreography& choreography, const PerformanceDocument& document,
    const std::shared_ptr<const SpriteHero>& hero, int rows, int columns)
{
    const RoundPlan plan = buildRoundPlan(choreography, cast(document, rows, columns), geometry(rows, columns), hero);
    if (plan.entries.empty())
        return;
    // Includes the round's bounds plus the times -1 and duration + 1, which lie outside the round.
    const double times[] {0, plan.loop.lowerBound, plan.loop.upperBound, plan.duration, -1, plan.duration + 1};
    for (double t : times)
        (void)plan.frame(t);
    // Adds 65 evenly spaced samples, 0 and the full duration included.
    for (int i = 0; i <= 64; ++i)
        (void)plan.frame(plan.duration * i / 64);
}

} // namespace

// Input that fails to parse, or that fails validation after its description is built, ends the
// run. Only validated documents reach heroFor and the planners.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<const PerformanceDocument> document;
    try {
        document = std::make_shared<const PerformanceDocument>(PerformanceDocument::fromJson(parseJson(text)));
    } catch (const JsonError&) {
        return 0;
    }
    try {
        document->validate();
    } catch (const PerformanceDocument::ValidationError& error) {
        (void)error.description();
        return 0;
    }
    const auto hero = heroFor(document);
    const auto chosen = documentMakeChoreography(document->performer, hero);
    // A choreography built directly from the document's type is played next to the one
    // documentMakeChoreography picks. Both constructors are therefore run on every valid document.
    const std::shared_ptr<const Choreography> direct = document->freeRoute
        ? std::shared_ptr<const Choreography>(std::make_shared<FreeRouteChoreography>(document, hero))
        : std::make_shared<DocumentChoreography>(document, hero);
    // Each grid is played with both choreographies.
    const std::pair<int, int> grids[] {{1, 1}, {1, 3}, {2, 2}, {3, 3}, {4, 2}};
    for (const auto& [rows, columns] : grids) {
        play(*chosen, *document, hero, rows, columns);
        play(*direct, *document, hero, rows, columns);
    }
    return 0;
}
