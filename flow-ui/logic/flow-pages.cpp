/*
 * Derives the flow pages' content from ModelState: the page kind, the process page's cell count,
 * heading and buttons, the detection card's rows and chips, and the placement page's texts. Each
 * function only reads the state and returns texts built through Copy in the requested language.
 */
#include "flow-ui/logic/flow-pages.h"

#include "model/flow-failure.h"
#include "model/model-state.h"
#include "text/copy.h"

#include <algorithm>
#include <variant>

namespace pellowmar {

namespace {

int cellCount(const GridSize& grid)
{
    return static_cast<int>(grid.rows * grid.columns);
}

// The pages where a run's detection total counts: locating and its two error pages.
bool countedPage(AppPage page)
{
    return page == AppPage::Locating || page == AppPage::LocateError || page == AppPage::SyncError;
}

} // namespace

FlowPageKind flowPageKind(AppPage page)
{
    switch (page) {
    case AppPage::Permission:
        return FlowPageKind::permission;
    case AppPage::Place:
        return FlowPageKind::placement;
    default:
        return FlowPageKind::process;
    }
}

int processCellCount(const ModelState& state)
{
    // detectionTotal is used only when at least 1 and on a counted page; otherwise the published
    // composition's grid, then the draft's, gives rows x columns.
    if (state.detectionTotal >= 1 && countedPage(state.page))
        return state.detectionTotal;
    if (state.publication)
        return cellCount(state.publication->composition.grid);
    return cellCount(state.draft.grid);
}

ProcessHeading processHeading(const ModelState& state, const std::string& statusText)
{
    const Copy copy {state.language};
    const int n = processCellCount(state);
    switch (state.page) {
    case AppPage::Ready:
        return {copy.text("小世界准备好了"), {copy.text("选好的出演与场景，将从桌面上陪你。")}};
    case AppPage::Resume:
        return {copy.text("继续上次的布置"), {copy.text("出演和场景已经保留，摆好小组件就能开始。")}};
    case AppPage::Locating:
        return {statusText, {copy.revealWidgets(n)}};
    case AppPage::SyncError: {
        std::vector<int> notReadSlots;
        if (state.failure)
            if (const auto* notRead = std::get_if<FlowFailure::NotRead>(&state.failure->reason))
                notReadSlots = notRead->slotList;
        // The count is at least 1 even when the failure names no unread slots, and the hint line
        // is added only when it names some.
        ProcessHeading heading {copy.widgetsUpdating(std::max(1, static_cast<int>(notReadSlots.size()))),
            {copy.text("搭配已保留，请露出整组小组件后重试。")}};
        if (!notReadSlots.empty())
            heading.lines.push_back(copy.notReadHint(notReadSlots));
        return heading;
    }
    default:
        break;
    }
    // Pages other than ready, resume, locating and sync error arrive here; a failure that is
    // neither an alignment error nor Other falls to the default heading.
    if (state.failure) {
        if (const auto* alignment = std::get_if<GalleryAlignmentError>(&state.failure->reason))
            return {alignment->title(state.language), {alignment->hint(state.language)}};
        if (const auto* other = std::get_if<FlowFailure::Other>(&state.failure->reason))
            return {copy.text("暂时无法识别小组件"), {other->text}};
    }
    // The hint receives a one-element list holding n - 1; with 9 cells that is {8}.
    return {copy.text("还有一格没找到"), {copy.missingWidgetsHint({n - 1})}};
}

bool showsDetectionProgress(const ModelState& state)
{
    return state.detectionTotal > 0 && countedPage(state.page);
}

std::vector<ProcessButton> processButtons(AppPage page)
{
    std::vector<ProcessButton> buttons;
    // This first button appears on every page; only its action changes while locating.
    buttons.push_back({"返回搭配", false, "tap",
        page == AppPage::Locating ? ProcessAction::cancelLocate : ProcessAction::openDesktop});
    switch (page) {
    case AppPage::LocateError:
    case AppPage::SyncError:
        buttons.push_back({"摆放指引", false, "tap", ProcessAction::showPlacementGuide});
        buttons.push_back({"重试", true, "tap", ProcessAction::retry});
        break;
    case AppPage::Ready:
        buttons.push_back({"开始演出", true, "confirm", ProcessAction::startPerformance});
        break;
    case AppPage::Resume:
        buttons.push_back({"继续布置", true, "tap", ProcessAction::showPlacementGuide});
        break;
    default:
        break;
    }
    return buttons;
}

LocateKind retryKind(LocateKind last)
{
    // Every other reason is retried unchanged.
    if (last.reason == LocateReason::Launch)
        return LocateKind::of(LocateReason::Resume);
    return last;
}

StepState stepState(DetectionStep step, DetectionStep current)
{
    // Steps compare by underlying value, so DetectionStep's enumerators must stay declared in run
    // order.
    if (static_cast<int>(step) < static_cast<int>(current))
        return StepState::done;
    return step == current ? StepState::active : StepState::pending;
}

std::string stepSymbol(StepState state, bool failure)
{
    // Active without failure and pending share the plain circle.
    switch (state) {
    case StepState::done:
        return "checkmark.circle.fill";
    case StepState::active:
        return failure ? "exclamationmark.circle" : "circle";
    case StepState::pending:
        break;
    }
    return "circle";
}

ChipState chipState(const ModelState& state, int slot)
{
    // Confirmed is checked first, so a slot in both sets shows as confirmed.
    if (state.confirmedScenes.contains(slot))
        return ChipState::confirmed;
    if (state.identifiedSlots.contains(slot))
        return ChipState::identified;
    return ChipState::pending;
}

PlacementInstruction placementInstruction(int cells, std::optional<int> publishedCells)
{
    if (!publishedCells)
        return PlacementInstruction::firstPlacement;
    // Example: 9 cells against 6 published gives a change of 3, so add.
    const int change = cells - *publishedCells;
    if (change > 0)
        return PlacementInstruction::add;
    return change < 0 ? PlacementInstruction::remove : PlacementInstruction::keep;
}

std::string placementInstructionText(int cells, std::optional<int> publishedCells, UILanguage language)
{
    const Copy copy {language};
    switch (placementInstruction(cells, publishedCells)) {
    case PlacementInstruction::firstPlacement:
        // Linux has no system widget gallery: the widget host brings its own,
        // which the page opens itself, as there may be no widget to
        // right-click yet and no menu entry the desktop shows.
        return copy.text("点击下方的「添加小组件…」打开「pellowmar 小组件」，搜索 pellowmar。");
    case PlacementInstruction::add:
        // Reached only with publishedCells set, since firstPlacement covers the empty case.
        return copy.addWidgets(cells - *publishedCells);
    case PlacementInstruction::remove:
        return copy.removeExtraWidgets(*publishedCells - cells, cells);
    case PlacementInstruction::keep:
        break;
    }
    return copy.text("沿用现有的小组件，调整它们的位置即可。");
}

std::optional<std::string> placementGalleryLink(int cells, std::optional<int> publishedCells, UILanguage language)
{
    const PlacementInstruction instruction = placementInstruction(cells, publishedCells);
    // Keep and remove get no link.
    if (instruction != PlacementInstruction::firstPlacement && instruction != PlacementInstruction::add)
        return std::nullopt;
    return Copy {language}.text("添加小组件…");
}

std::string placementCardText(int cells, UILanguage language)
{
    const Copy copy {language};
    return copy.addNumberedWidgets(cells) + "\n" + copy.text("各添加一次；统一选小号或大号，按左图排齐。场景顺序由 App 分配。");
}

} // namespace pellowmar

namespace pellowmar {

std::vector<std::string> permissionGuideSteps(bool compact, UILanguage language)
{
    const Copy copy {language};
    // compact swaps the first and third texts; the middle step is the same either way.
    return {copy.text(compact ? "在登录界面选择 X11（Xorg）会话。" : "pellowmar 在 X11 会话中读取屏幕画面，不需要单独授权。"),
        copy.text("如果当前是 Wayland 会话，请注销，在登录界面选择 X11（Xorg）会话后重新登录。"),
        copy.text(compact ? "返回 App，确认已授权。" : "回到这里，看到“已授权”即完成。")};
}

} // namespace pellowmar
