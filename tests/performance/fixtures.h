#pragma once
// Stages, casts and performance documents shared by the performance tests.
#include "base/json.h"
#include "performance/performance-document.h"
#include "performance/stage-cast.h"
#include "performance/stage-geometry.h"
#include "tests/performance/fake-hero.h"

#include <memory>
#include <string>

namespace pellowmar::test {

// Square slots of side `side` with `gap` between them, slot 0 at the top left,
// order 0, 1, ... (y grows upwards, so row 0 has the largest y).
StageGeometry gridGeometry(int rows, int columns, double side = 164, double gap = 16);

// Scene ids 101, 102, ... and keys "mira/s0", "mira/s1", ... in cell order.
StageCast gridCast(int rows, int columns);

// A valid free-route document for performer "mira" whose outfits give every
// key of gridCast(3, 3) the outfit "red", except the keys named in `blue`.
Json freeRouteJson(const std::vector<std::string>& blue = {});

// A hero that satisfies freeRouteJson: clips red_/blue_ wave (6), hop (4) and
// climb (3), with their performances, carrying `document`.
FakeHeroBuilder freeRouteHero(std::shared_ptr<const PerformanceDocument> document);

// A valid authored round on rows x columns for performer "mira": an entrance
// phase, one 12-tick act per panel, one transition between neighbours, a
// returning and an exit phase, all on clip "walk" (12 frames).
Json authoredJson(int rows, int columns);

// A hero that satisfies authoredJson: clip "walk" with 12 frames of 64 pixels,
// display scale 1.2, widget anchors (0.5, 0.5).
FakeHeroBuilder authoredHero(std::shared_ptr<const PerformanceDocument> document);

std::shared_ptr<const PerformanceDocument> decoded(const Json& json);

} // namespace pellowmar::test
