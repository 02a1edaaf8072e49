// Installs arbitrary text as a content version's "performer-directory.json",
// the way a downloaded version is installed, and asks of the installed
// directory what the app and the widgets ask: the performers, their listings
// and texts, their opening arrangements and story swaps. Whatever the file,
// the installation either refuses it with the documented errors or installs
// performers that every later question can be asked of.
#include "base/file.h"
#include "base/json.h"
#include "content/desktop-composition.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/scene-identity.h"
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"

#include <cstddef>
#include <cstdint>
#include <optional>

using namespace pellowmar;

namespace {

// The built-in scenes as a version's catalog lists them, so that listings can
// name scenes that exist.
const std::vector<WorldScene>& builtInScenes()
{
    static const std::vector<WorldScene> scenes = [] {
        std::vector<WorldScene> result;
        for (const auto& [id, identity] : SceneIdentity::legacyIDs()) {
            WorldScene scene;
            scene.id = id;
            scene.key = identity.key;
            scene.performer = identity.performer;
            scene.file = identity.key + ".png";
            result.push_back(std::move(scene));
        }
        return result;
    }();
    return scenes;
}

void askOf(const Performer& performer)
{
    (void)performer.hasOpeningScenes();
    (void)performer.matches(performer.name);
    (void)performer.matches("a");
    (void)PerformerDirectory::listing(performer.id);
    for (UILanguage language : UILanguage::allCases()) {
        (void)Copy::text(performer.name, language);
        (void)Copy::text(performer.summary, language);
    }
    if (performer.story) {
        std::vector<std::int64_t> reversed(performer.story->scenes.rbegin(), performer.story->scenes.rend());
        (void)performer.story->alignedScenes(performer.story->scenes, reversed, performer.sceneIDs);
        for (std::int64_t scene : performer.story->scenes)
            (void)Story::shuffleRole(scene);
    }
    // A valid opening arrangement is stored by scene keys and reads back the same.
    const DesktopComposition opening = DesktopComposition::opening(performer);
    if (opening.isValid()) {
        Json stored;
        try {
            stored = opening.toJson();
        } catch (const ProductError&) {
            return;
        }
        // The installation refuses listings that claim scenes the catalog gives
        // to another performer, so every valid opening reads back.
        std::optional<DesktopComposition> read;
        try {
            read = DesktopComposition::fromJson(stored);
        } catch (const ProductError&) {
            __builtin_trap();
        }
        if (!(*read == opening))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TempDir version;
    static const test::TempDir empty;
    version.write(std::string(PerformerDirectory::fileName), test::fuzzText(data, size));
    try {
        PerformerDirectory::install(version.path(), builtInScenes());
    } catch (const JsonError&) {
        return 0;
    } catch (const FileError&) {
        return 0;
    } catch (const PerformerDirectoryError&) {
        return 0;
    }
    // Held for the loop: a directory installed meanwhile replaces the list.
    const auto listed = PerformerDirectory::performers();
    for (const Performer& performer : *listed)
        askOf(performer);
    // Back to the built-in roster, so that no input depends on the one before.
    PerformerDirectory::install(empty.path(), {});
    return 0;
}
