#pragma once
// What the flow pages show, decided from the model's state: the process
// page's heading, buttons, detection steps and slot chips, and the placement
// page's instruction and card. Texts come back in the state's interface
// language; the views only lay them out.
#include "model/app-enums.h"
#include "model/locate-kind.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

struct ModelState;
class UILanguage;

// Pages shown by the flow page: the two instruction pages and the five
// process pages.
enum class FlowPageKind { permission, placement, process };
FlowPageKind flowPageKind(AppPage page);

struct ProcessHeading {
    std::string title;
    std::vector<std::string> lines;
    bool operator==(const ProcessHeading&) const = default;
};

// The number of widgets the page talks about: the run's total while a run is
// counted, else the published grid's cells, else the draft's.
int processCellCount(const ModelState& state);
// `statusText` is the model's detection status line, the title while locating.
ProcessHeading processHeading(const ModelState& state, const std::string& statusText);
// The detection card is shown only for a counted run on the pages that follow
// it.
bool showsDetectionProgress(const ModelState& state);

// What each button of the process page does.
enum class ProcessAction {
    cancelLocate,       // "返回搭配" while locating
    openDesktop,        // "返回搭配" on the other pages
    showPlacementGuide, // "摆放指引" and "继续布置"
    retry,              // "重试": locate again with `retryKind`
    startPerformance,   // "开始演出": live, then the desktop page
};

struct ProcessButton {
    std::string title; // source text
    bool primary = false;
    std::string tone; // "tap" or "confirm"
    ProcessAction action = ProcessAction::openDesktop;
    bool operator==(const ProcessButton&) const = default;
};

std::vector<ProcessButton> processButtons(AppPage page);
// The run "重试" starts: the failed run's kind, a launch run retried as a
// resume run.
LocateKind retryKind(LocateKind last);

// One row of the detection card.
enum class StepState { done, active, pending };
StepState stepState(DetectionStep step, DetectionStep current);
// The row's symbol: done "checkmark.circle.fill"; active "exclamationmark.circle"
// with a failure, else "circle"; pending "circle".
std::string stepSymbol(StepState state, bool failure);

// One chip per slot of the run's identities.
enum class ChipState { confirmed, identified, pending };
ChipState chipState(const ModelState& state, int slot);

// The placement page's instruction: nothing published yet, widgets to add,
// widgets to remove, or the same number of widgets.
enum class PlacementInstruction { firstPlacement, add, remove, keep };
PlacementInstruction placementInstruction(int cells, std::optional<int> publishedCells);
// The instruction's text; a first placement tells where the widget gallery is.
std::string placementInstructionText(int cells, std::optional<int> publishedCells, UILanguage language);
// The title of the link under the instruction that opens the widget gallery,
// where widgets are to be added; none where the page only asks to remove or
// move them.
std::optional<std::string> placementGalleryLink(int cells, std::optional<int> publishedCells, UILanguage language);
// The card's lower text: which numbers to add, then how to set them out.
std::string placementCardText(int cells, UILanguage language);

} // namespace pellowmar

namespace pellowmar {

// The permission guide's three steps. Screen capture on X11 needs no grant:
// what can be missing is an X11 session, so the steps lead there.
std::vector<std::string> permissionGuideSteps(bool compact, UILanguage language);

} // namespace pellowmar
