#pragma once
// The rules of the home page and its two dialogs that decide what they show:
// the action bar's status text and apply title, the state of the scene
// preparation strip, the scene picker's rows and first focus, and the custom
// layouts dialog's first focus. Plain values in, plain values out.
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// What the action bar reads of the model.
struct ActionBarFacts {
    bool busy = false;
    bool desktopPage = true;
    int readCount = 0;
    int emptyCells = 0;
    bool unappliedChanges = false;
    bool published = false;
    bool failure = false;
    bool notice = false;
    bool live = false;
    bool located = false;
    bool moving = false;
    bool occluded = false;
    bool overlayFailed = false;
    bool resting = false;
    bool layoutReviewRequired = false;
};

// The status text, by the first rule that applies.
enum class ActionBarStatus {
    updatingDesktop,   // "正在更新桌面…"
    modelStatusLine,   // the model's status line
    slotsStillEmpty,   // the count of empty cells
    changedSinceApply, // "搭配已修改，请应用并检测当前方案。"
    notice,            // the notice itself
    chooseThenPlace,   // "选好后，去桌面摆放小组件"
    applied,           // "已应用到桌面"
};
ActionBarStatus actionBarStatus(const ActionBarFacts& facts);
// Two lines, the paused note over the apply hint, in place of the status.
bool actionBarShowsLayoutReview(const ActionBarFacts& facts);

enum class ApplyTitle {
    placeOnDesktop, // "布置桌面": nothing published
    applyAndDetect, // "应用并检测": unapplied changes
    detectAgain,    // "重新检测"
};
ApplyTitle applyTitle(bool published, bool unappliedChanges);

// The scene preparation strip's rows under the performer's name.
enum class PreparationState {
    unavailable, // the draft's performer cannot be offered
    failed,
    loading,
    idle,    // a button to load the scenes
    nothing, // a dialog is open: the title alone
};
PreparationState preparationState(bool unavailable, bool loadError, bool loading, bool dialogOpen);
// 0.427 reads "42%": truncated toward zero.
std::string progressPercent(double progress);

// The scene picker's cards: three to a row, all rows sharing the height.
struct ScenePickerGrid {
    int rows = 1;
    double cardHeight = 0;
    // The scene's name under the picture: 11 points in cards under 130
    // points, else 14.
    double nameSize = 11;
};
ScenePickerGrid scenePickerGrid(int offered, double height);

// The index of the first scene that may be placed; none when none may.
std::optional<int> firstPlaceable(const std::vector<bool>& placeable);

// The custom layouts dialog's first keyboard focus, an index into `offered`
// (rows, columns): the first offered grid while the draft is on a preset,
// else the draft's own grid when it is offered.
std::optional<int> customLayoutsFirstFocus(
    const std::vector<std::pair<int, int>>& offered, int draftRows, int draftColumns);
// Height of one cell of the dialog's four rows in a grid area `height` high.
double customLayoutCellHeight(double height);

} // namespace pellowmar
