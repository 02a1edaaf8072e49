#pragma once
// What the model's start reads of the content before the model is made: the
// performers the content plays, the one to start with and the cast loaded for
// it, the performers that wait for an update, and the brand pictures. Reading
// it takes the time of the content's size (index files, sprite sheets), so
// the shell reads it on a worker and makes the model from it on the main
// thread; both are halves of PellowmarModel::start.
#include "content/performer.h"
#include "model/brand-artwork.h"
#include "stage/cast-loading.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace pellowmar {

class ContentLibrary;
class SharedStore;
class VersionIndex;

struct ModelContent {
    // The performers the content plays (none without a content library).
    std::vector<Performer> playable;
    // The performer to start with, as far as the playable ones tell.
    std::optional<Performer> startPerformer;
    // The performer of the replacement arrangement an upgrade asked for.
    std::optional<Performer> replacement;
    // The catalog and the loaded performers.
    LoadedCast loaded;
    std::vector<Performer> awaitingUpdate;
    BrandArtwork brand;
};

// Reads the model's content from the version whose index files `index` holds,
// with the state of `store`: the start performer, the published performer
// while its files are complete and the replacement an upgrade asks for are
// loaded; without a content library every performer is. With one, the start
// performer and the replacement are performers whose files are complete
// whenever one is. Installs the version's performer directory. Any thread.
// Throws what loading the cast throws, ProductError::invalidContent when the
// start performer's sprites or the brand pictures in `resources` are missing,
// and CancelledError once the work is cancelled.
ModelContent readModelContent(const VersionIndex& index, const SharedStore& store, const ContentLibrary* library,
    const std::filesystem::path& resources);

} // namespace pellowmar
