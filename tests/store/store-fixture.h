/*
 * Shared helpers for the store tests: a fixture owning a temporary container with a SharedStore
 * over it. There are also builders for a valid composition and publication from the built-in
 * roster. Tests write raw bytes into the state folder with writeState or at the root with
 * writeRoot, then read them back through the store.
 */
#pragma once
#include "content/desktop-composition.h"
#include "content/performer.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "tests/support/temp-dir.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellowmar::test {

// A store over a fresh temporary container.
class StoreFixture {
public:
    TempDir container;
    // Declared after container, so the container already exists when the store is built over its
    // path.
    SharedStore store { container.path() };

    std::filesystem::path writeState(std::string_view name, std::string_view bytes) const
    {
        return container.write(std::filesystem::path(SharedStore::stateFolderPath) / name, bytes);
    }
    std::filesystem::path writeRoot(std::string_view name, std::string_view bytes) const
    {
        return container.write(name, bytes);
    }
};

// A built-in performer without a story that allows every grid, so that any
// grid filled with its scenes is a valid composition.
inline const Performer& freePerformer()
{
    for (const Performer& performer : Performer::builtIn()) {
        // A performer qualifies with no story, as many layouts as GridSize::all() lists and at
        // least three scenes. The first match in builtIn order is used.
        if (!performer.story && performer.layouts.size() == GridSize::all().size() && performer.sceneIDs.size() >= 3)
            return performer;
    }
    throw std::logic_error("the built-in roster has no free performer");
}

inline DesktopComposition compositionOn(GridSize grid, const Performer& performer = freePerformer())
{
    DesktopComposition composition { performer.id, grid, {} };
    for (std::int64_t cell = 0; cell < grid.cellCount(); ++cell)
        composition.scenes.push_back(performer.sceneIDs[static_cast<std::size_t>(cell) % performer.sceneIDs.size()]);
    return composition;
}

inline PublishedDesktop publicationOn(GridSize grid, std::optional<std::vector<std::int64_t>> order = std::nullopt)
{
    // The fixed identifier and date make publications built by separate calls compare equal.
    return { *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF"), compositionOn(grid),
        Date::fromReferenceSeconds(790000000.25), PublishedDesktop::currentSchema, std::move(order) };
}

} // namespace pellowmar::test
