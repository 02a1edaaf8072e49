#pragma once
// What the launch reads of the content before the model is made: launch
// housekeeping, the launch content check and the model's content, all from one
// reading of the live version's index files. Reading takes the time of the
// content's size, so the launch runs it on a content worker and makes the
// model from it on the main thread.
#include "content-store/content-library.h"
#include "model/model-content.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

namespace pellowmar {

class SharedStore;
class VersionIndex;
class VersionIndexes;

// The model's content, or what reading it threw, for the model start to
// report as its own failure.
struct StartContent {
    std::optional<ModelContent> model;
    std::exception_ptr failure;
    // What rebuilding the downloaded-performer list threw; the model start
    // reports it in its place.
    std::exception_ptr bookkeeping;
};

// Reads the model's content from the version `index` holds, for a model with
// the content library of `store`, then rebuilds the downloaded-performer list,
// with the versions read through `readings` (which know `index`). Any thread;
// throws only CancelledError.
StartContent readStartContent(const VersionIndex& index, VersionIndexes& readings, const SharedStore& store,
    const std::filesystem::path& resources);

struct LaunchContent {
    // What rebuilding the downloaded-performer list for the upgrade journal
    // threw: the launch's failure.
    std::exception_ptr upgradeFailure;
    // The live version as launch housekeeping left it; none without one.
    std::optional<ContentLibrary::LiveContent> live;
    // Whether it can serve the launch with the saved performer.
    bool servesLaunch = false;
    // When it cannot: the performer it can serve the launch with instead,
    // should the first download fail in a way trying again cannot mend
    // (launchFallback); none when no complete performer can.
    std::optional<std::string> fallback;
    // Read only when it can.
    StartContent start;
};

// The launch's reading of the content, each version's index files read once:
// the downloaded-performer list the upgrade journal's step rebuilds, launch
// housekeeping on `store`, the launch content check of the live version with
// the saved performer (with the performer to fall back to when it fails), and
// the model's content when it passes. Any thread; throws only CancelledError.
LaunchContent readLaunchContent(const SharedStore& store, const std::filesystem::path& resources);

} // namespace pellowmar
