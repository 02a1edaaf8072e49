// Editing single cells on the home page: the scene picker, placing a scene,
// reordering cells by dragging, and the short highlight of a changed cell.
#include "model/pellowmar-model.h"

#include "content/performer-directory.h"
#include "model/click-sounds.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/model-texts.h"
#include "stage/stage-player-clock.h"
#include "text/copy.h"

#include <QPointer>

#include <algorithm>

namespace pellowmar {

namespace {
constexpr double highlightSeconds = 1.2;
} // namespace

// Returns false, leaving the state unchanged, for a cell outside the draft's grid, while a flow is
// busy, before scene files are ready, or for a performer with a story. Otherwise it closes the
// frequency menu, stores the cell in pickerSlot and opens the scenes dialog, which chooseScene
// then reads.
bool PellowmarModel::openScenePicker(int cell)
{
    if (cell < 0 || cell >= state().draft.grid.cellCount() || state().busy || !sceneFilesReady())
        return false;
    if (currentPerformerHasStory()) {
        showNotice(Copy::text("故事的场景与顺序已固定", state().language));
        return false;
    }
    setFrequencyMenu(false);
    setPickerSlot(cell);
    setDialog(AppDialog::Scenes);
    return true;
}

// Acts only while the scenes dialog is open and the scene can be placed; the cell it fills is the
// pickerSlot that openScenePicker stored.
void PellowmarModel::chooseScene(qint64 scene)
{
    if (currentDialog() != AppDialog::Scenes || !canPlace(scene))
        return;
    const int cell = state().pickerSlot;
    DesktopDraft draft = state().draft;
    // placeScene works on a copy, and the copy is assigned back whether or not it reports a
    // placement; only a placement closes the dialog and shows the notice.
    const bool placed = placeScene(draft, scene, cell);
    assignDraft(std::move(draft));
    if (!placed)
        return;
    setDialog(std::nullopt);
    const auto& catalog = state().catalog;
    std::string name;
    // Searches the plain, story and performer scene lists in that order and keeps the first match;
    // an id found in none leaves the name empty for the notice.
    for (const auto* list : {&catalog.scenes, &catalog.storyScenes, &catalog.performerScenes}) {
        const auto found = std::find_if(list->begin(), list->end(), [scene](const WorldScene& s) { return s.id == scene; });
        if (found != list->end()) {
            name = found->name;
            break;
        }
    }
    showNotice(sceneChangedNotice(name, state().language));
    highlight(cell);
}

// Each call schedules a new one-shot clear and stores it in highlightTimer_; the QPointer turns
// the callback into a no-op if the model is destroyed before the 1.2 seconds pass.
void PellowmarModel::highlight(int cell)
{
    setHighlightedSlot(cell);
    QPointer<PellowmarModel> weak(this);
    highlightTimer_ = clock_->scheduleOnce(highlightSeconds, [weak] {
        if (weak)
            weak->setHighlightedSlot(std::nullopt);
    });
}

// Only on the desktop page, with no dialog open and nothing busy. A move makes the target cell the
// picker slot and highlights it. The draft copy is assigned back even when nothing moved, and then
// only a story performer with swap pairs gets the notice about which cells may swap.
bool PellowmarModel::swapScenes(int from, int to)
{
    if (state().busy || state().page != AppPage::Desktop || currentDialog())
        return false;
    DesktopDraft draft = state().draft;
    const bool moved = moveScene(draft, from, to);
    assignDraft(std::move(draft));
    if (moved) {
        setPickerSlot(to);
        setFrequencyMenu(false);
        playClick(ClickTone::Select);
        showNotice(Copy::text("场景顺序已更新", state().language));
        highlight(to);
        return true;
    }
    const auto performer = PerformerDirectory::performer(state().draft.performer);
    if (performer && performer->story && !performer->story->pairs.empty())
        showNotice(Copy::text("只有带 ⇄ 的两格可以互换，其他格已恢复原场景", state().language));
    return false;
}

} // namespace pellowmar
