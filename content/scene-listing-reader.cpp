#include "content/scene-listing-reader.h"

#include "base/json-stream.h"

namespace pellowmar {

std::vector<WorldScene> readSceneListing(std::string_view text)
{
    std::vector<WorldScene> scenes;
    streamArrayMember(
        text, "scenes", [&scenes] { scenes = {}; },
        [&scenes](const Json& scene) { scenes.push_back(WorldScene::fromJson(scene)); });
    // The room the list grew by goes: the catalog is kept for the app's
    // whole run.
    scenes.shrink_to_fit();
    return scenes;
}

} // namespace pellowmar
