// Editing the draft as a whole: choosing its grid, reverting it to what the
// desktop shows, and releasing the memory of performers no arrangement uses.
#include "model/pellowmar-model.h"

#include "content/performer-directory.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/model-texts.h"
#include "stage/scene-assets.h"
#include "stage/stage-player.h"
#include "stage/stage-timeline.h"
#include "text/grid-size-label.h"

namespace pellowmar {

void PellowmarModel::selectLayout(int rows, int columns)
{
    // An unsupported size, or a busy model, returns before any menu or dialog is closed.
    if (!performerSupports(qtText(state().draft.performer), rows, columns) || state().busy)
        return;
    setFrequencyMenu(false);
    setDialog(std::nullopt);
    DesktopDraft draft = state().draft;
    const auto performer = PerformerDirectory::performer(draft.performer);
    const GridSize grid {rows, columns};
    // The grid and the bank change only when the directory lacks the performer or the performer
    // has no story.
    if (!performer || !performer->story) {
        // The bank grows but never shrinks: going from 2×3 to 2×2 keeps six entries, and going
        // from 2×2 to 3×3 pads four entries to nine.
        if (draft.bank.size() < static_cast<std::size_t>(grid.cellCount()))
            draft.bank.resize(static_cast<std::size_t>(grid.cellCount()));
        draft.grid = grid;
    }
    assignDraft(std::move(draft));
    const int total = rows * columns;
    // Counted on the draft as assigned: a 3×3 grid with two empty cells gives 7 filled of 9.
    const int filled = total - emptyCount(state().draft);
    const UILanguage language = state().language;
    showNotice(pellowmar::gridSizeLabel(rows, columns, language) + " · " + pellowmar::filledLabel(filled, total, language));
}

void PellowmarModel::revertDraft()
{
    if (state().busy)
        return;
    cancelPerformerLoad();
    const auto& publication = state().publication;
    // The draft goes back to the published composition if there is one, and otherwise to
    // starting_.
    assignDraft(draftShowing(publication ? publication->composition : starting_));
    setPendingComposition(std::nullopt);
    try {
        store_.removePendingComposition();
    } catch (const std::exception&) {
        // A file that stays is read back as a pending composition whose draft
        // no longer matches; the placement guide then refuses it.
    }
    // Runs after the pending composition is cleared, so that composition's performer no longer
    // keeps its memory.
    releaseUnusedPerformers();
    setNotice(std::nullopt);
}

void PellowmarModel::releaseUnusedPerformers()
{
    // Built-in content is never released.
    if (!library_)
        return;
    const ModelState& s = state();
    // Performers stay loaded while the draft, the desktop, the publication or the pending
    // composition names them.
    std::set<std::string> inUse {s.draft.performer, desktop_->composition().performer};
    if (s.publication)
        inUse.insert(s.publication->composition.performer);
    if (s.pendingComposition)
        inUse.insert(s.pendingComposition->performer);

    for (auto it = cast_.begin(); it != cast_.end();) {
        if (inUse.contains(it->first)) {
            ++it;
            continue;
        }
        // The timeline's plans for this hero are dropped while the entry still holds it.
        StageTimeline::shared().removePlans(it->second.hero.get());
        // erase returns the next entry, which keeps the loop valid while it removes entries.
        it = cast_.erase(it);
    }
    auto& playerCast = desktop_->cast();
    for (auto it = playerCast.begin(); it != playerCast.end();) {
        if (inUse.contains(it->first) || it->first == desktop_->composition().performer)
            ++it;
        else
            it = playerCast.erase(it);
    }

    // Only scenes of in-use performers the directory still resolves are kept in the image cache;
    // every other scene is released.
    std::set<std::int64_t> scenes;
    for (const auto& id : inUse) {
        if (const auto performer = PerformerDirectory::performer(id))
            scenes.insert(performer->sceneIDs.begin(), performer->sceneIDs.end());
    }
    assets_->images().keepOnlyScenes(scenes);
    touch();
}

} // namespace pellowmar
