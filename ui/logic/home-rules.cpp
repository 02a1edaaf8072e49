/*
 * Turns plain flags and counts from the model into the home page's display choices. Each function
 * is a fixed order of checks where the first match wins. Reordering those checks changes which
 * text or state shows when several facts hold at once.
 */
#include "ui/logic/home-rules.h"

#include "ui/logic/home-layout.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

ActionBarStatus actionBarStatus(const ActionBarFacts& f)
{
    // While busy, the desktop page with nothing read yet shows the updating text; every other busy
    // case shows the model's line, ahead of every later rule.
    if (f.busy)
        return f.desktopPage && f.readCount == 0 ? ActionBarStatus::updatingDesktop : ActionBarStatus::modelStatusLine;
    if (f.emptyCells > 0)
        return ActionBarStatus::slotsStillEmpty;
    // Unapplied changes count only once something is published; before that the flow reaches
    // chooseThenPlace unless a failure or a notice comes first.
    if (f.unappliedChanges && f.published)
        return ActionBarStatus::changedSinceApply;
    if (f.failure)
        return ActionBarStatus::modelStatusLine;
    if (f.notice)
        return ActionBarStatus::notice;
    if (!f.published)
        return ActionBarStatus::chooseThenPlace;
    if (!f.live)
        return ActionBarStatus::applied;
    // A live placement reads as applied only when it is located and none of moving, occluded,
    // overlay failure or resting holds.
    if (f.located && !f.moving && !f.occluded && !f.overlayFailed && !f.resting)
        return ActionBarStatus::applied;
    return ActionBarStatus::modelStatusLine;
}

bool actionBarShowsLayoutReview(const ActionBarFacts& f)
{
    return f.layoutReviewRequired && !f.busy;
}

ApplyTitle applyTitle(bool published, bool unappliedChanges)
{
    if (!published)
        return ApplyTitle::placeOnDesktop;
    return unappliedChanges ? ApplyTitle::applyAndDetect : ApplyTitle::detectAgain;
}

PreparationState preparationState(bool unavailable, bool loadError, bool loading, bool dialogOpen)
{
    if (unavailable)
        return PreparationState::unavailable;
    if (loadError)
        return PreparationState::failed;
    if (loading)
        return PreparationState::loading;
    return dialogOpen ? PreparationState::nothing : PreparationState::idle;
}

std::string progressPercent(double progress)
{
    // Truncation makes 0.999 read 99% and -0.005 read 0%; a NaN or infinite progress also reads
    // 0%.
    const double percent = std::trunc(progress * 100);
    return std::to_string(static_cast<long long>(std::isfinite(percent) ? percent : 0)) + "%";
}

ScenePickerGrid scenePickerGrid(int offered, double height)
{
    ScenePickerGrid grid;
    // Example: 7 scenes make (7 + 2) / 3 = 3 rows; in 400 points each card is (400 - 24) / 3 =
    // 125.3 high, so names get 11 points. No scenes still gives one row.
    grid.rows = offered > 0 ? (offered + 2) / 3 : 1;
    grid.cardHeight = (height - 12.0 * (grid.rows - 1)) / grid.rows;
    grid.nameSize = grid.cardHeight < 130 ? 11 : 14;
    return grid;
}

std::optional<int> firstPlaceable(const std::vector<bool>& placeable)
{
    const auto found = std::find(placeable.begin(), placeable.end(), true);
    if (found == placeable.end())
        return std::nullopt;
    return static_cast<int>(found - placeable.begin());
}

std::optional<int> customLayoutsFirstFocus(
    const std::vector<std::pair<int, int>>& offered, int draftRows, int draftColumns)
{
    // A preset draft is not looked up in offered, so index 0 is chosen even when that preset is
    // also listed.
    if (isPresetLayout(draftRows, draftColumns)) {
        if (offered.empty())
            return std::nullopt;
        return 0;
    }
    const auto found = std::find(offered.begin(), offered.end(), std::pair {draftRows, draftColumns});
    if (found == offered.end())
        return std::nullopt;
    return static_cast<int>(found - offered.begin());
}

double customLayoutCellHeight(double height)
{
    // Example: 400 points give (400 - 36) / 4 = 91 per row.
    return (height - 36) / 4;
}

} // namespace pellowmar
