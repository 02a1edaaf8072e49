#pragma once
#include "performance/sprite-hero.h"

#include <memory>

namespace pellowmar {

// One loaded performer as the model's cast holds it (performer id -> materials).
// Shared by reference: the cast and the stage player's cast hold the same one.
struct HeroMaterials {
    std::shared_ptr<const SpriteHero> hero;
};

} // namespace pellowmar
