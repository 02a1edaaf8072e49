#include "content-store/launch-content-check.h"

#include "content-store/content-library.h"
#include "content/version-index.h"
#include "store/app-upgrade-journal.h"
#include "store/published-desktop.h"

#include <algorithm>

namespace pellowmar {

bool validateLaunchContent(
    const ContentLibrary& library, const VersionIndex& index, const std::optional<std::string>& performerID)
{
    const SharedStore& store = library.store();
    const std::vector<Performer> playable = index.playablePerformers();
    const auto find = [&playable](const std::string& id) -> const Performer* {
        const auto found = std::find_if(playable.begin(), playable.end(), [&id](const Performer& p) { return p.id == id; });
        return found == playable.end() ? nullptr : &*found;
    };

    std::optional<Performer> launch;
    if (const Performer* saved = performerID ? find(*performerID) : nullptr)
        launch = *saved;
    else
        launch = store.performerForShownGrid(playable);
    if (!launch || !library.hasCompleteFiles(*launch, index) || !library.isComplete(index))
        return false;

    // A desktop kept across an upgrade comes back with the performer that fits
    // its grid.
    if (store.loadUpgradeJournalTolerantly().recovery) {
        const std::optional<Performer> shown = store.performerForShownGrid(playable);
        if (shown && !library.hasCompleteFiles(*shown, index))
            return false;
    }

    std::optional<LoadedPublication> published;
    try {
        published = store.loadPublication();
    } catch (const std::exception&) {
    }
    if (published) {
        if (const Performer* performer = find(published->publication.composition.performer))
            return library.hasCompleteFiles(*performer, index);
    }
    return true;
}

std::optional<Performer> completeLaunchPerformer(const ContentLibrary& library, const VersionIndex& index)
{
    return library.store().performerForShownGrid(library.performersWithCompleteFiles(index));
}

std::optional<std::string> launchFallback(const ContentLibrary& library, const VersionIndex& index)
{
    // The launch check's own first steps with that performer. What the check
    // asks beyond them, the performers of a desktop kept across an upgrade
    // and of the published desktop, is what the failed download was to
    // complete: the model start leaves out whatever of theirs is missing.
    const std::optional<Performer> fallback = completeLaunchPerformer(library, index);
    if (!fallback || !library.isComplete(index))
        return std::nullopt;
    return fallback->id;
}

bool validateLaunchContent(const ContentLibrary& library, const std::filesystem::path& folder,
    const std::optional<std::string>& performerID)
{
    return validateLaunchContent(library, VersionIndex::read(folder), performerID);
}

} // namespace pellowmar
