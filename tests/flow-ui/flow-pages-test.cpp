/*
 * Checks the locate flow's page logic without a view. It covers the heading for each failure or
 * page and when the detection card shows. It also covers each page's buttons, what Retry runs,
 * step and chip states, placement texts by widget count, the permission guide and the
 * first-download bar. Most cases start from stateOn and change one field with test::with, so each
 * expectation follows from that field.
 */
#include "flow-ui/logic/download-screen.h"
#include "flow-ui/logic/flow-pages.h"
#include "model/model-state.h"
#include "tests/support/case-name.h"
#include "tests/support/text-rows.h"
#include "tests/support/with-change.h"
#include "text/copy.h"
#include "ui/logic/home-rules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using E = GalleryAlignmentError;
using test::with;

// Every state starts in Chinese with a 2 × 2 draft grid. In the cases below, a published grid or a
// detection total decides the counts over the draft's four cells.
ModelState stateOn(AppPage page)
{
    ModelState state;
    state.page = page;
    state.language = UILanguage::zh;
    state.draft.grid = {2, 2};
    return state;
}

// Only the composition grid is set, and its cells are rows times columns: 3 × 3 gives 9.
PublishedDesktop publishedGrid(std::int64_t rows, std::int64_t columns)
{
    PublishedDesktop published;
    published.composition.grid = {rows, columns};
    return published;
}

// Every detection failure reads as its own title over its own instruction.
struct AlignmentCase {
    const char* name;
    E::Case reason;
    const char* title;
    const char* hint;
};

// Prints only the case name, so a failing case reads as its label and not as the struct's raw
// bytes.
void PrintTo(const AlignmentCase& c, std::ostream* out)
{
    *out << c.name;
}

class AlignmentHeading : public testing::TestWithParam<AlignmentCase> {};

TEST_P(AlignmentHeading, TitleOverHint)
{
    ModelState state = stateOn(AppPage::LocateError);
    state.failure = FlowFailure {E(GetParam().reason)};
    // The second argument is the step title that Locating shows as its heading (see PageHeading).
    // The error page's headings never include it, so it is left empty.
    const ProcessHeading heading = processHeading(state, "");
    EXPECT_EQ(heading.title, GetParam().title);
    // Each failure yields exactly one line, its hint, under the title.
    EXPECT_EQ(heading.lines, std::vector<std::string> {GetParam().hint});
}

// Slots are zero-based and shown one-based with two digits: Missing {0, 4} names 01 and 05 and
// counts 2. Extra and Fewer take the needed count first, so {4, 6} asks to remove 2 and {6, 4} to
// add 2. Layout shows the plan's grid before the detected one. Unavailable shows its own text as
// the hint. The two Recognition codes share a title but show distinct codes. Covered and Obscured
// share a hint under different titles.
INSTANTIATE_TEST_SUITE_P(EveryCase, AlignmentHeading,
    testing::Values(
        AlignmentCase {"missing", E::Missing {{0, 4}}, "还有 2 格没找到", "请确认已添加 01、05，露出整组并保持同一尺寸。"},
        AlignmentCase {"extra", E::Extra {4, 6}, "小组件数量超出方案",
            "方案需要 4 个小组件，桌面上有 6 个。请移除 2 个（编号任选，不重复即可），或先在 App 中重新选择排列。"},
        AlignmentCase {"fewer", E::Fewer {6, 4}, "还有 2 格没找到",
            "方案需要 6 个小组件，桌面上有 4 个。请再添加 2 个编号不重复的小组件。"},
        AlignmentCase {"content", E::Content {{2}}, "场景画面还未确认",
            "还未确认编号 03 的场景画面。搭配已保留，请等候小组件刷新后重试。"},
        AlignmentCase {"irregular", E::Irregular {{2, 3}}, "排列还不整齐", "请把同尺寸小组件摆成 2 行 × 3 列，保持间距一致。"},
        AlignmentCase {"layout", E::Layout {{2, 2}, {1, 4}}, "桌面排列与 App 方案不一致",
            "当前方案：2 × 2；检测到桌面：1 × 4。请按方案摆放，或返回搭配修改排列后应用。"},
        AlignmentCase {"unavailable", E::Unavailable {"X11 连接已断开"}, "暂时无法识别小组件", "X11 连接已断开"},
        AlignmentCase {"duplicateNumbers", E::DuplicateNumbers {{1}}, "发现重复的编号",
            "编号 02 的小组件添加了不止一个（也包括其他屏幕上的）。请每个编号只保留一个：右键多余的小组件，选「移除小组件」。"},
        AlignmentCase {"unnumbered", E::Unnumbered {1}, "有小组件还没选编号",
            "有 1 个 pellowmar 小组件还没有选择编号。请右键它，选「移除小组件」，再改加带编号的小组件。"},
        AlignmentCase {"displays", E::Displays {2}, "小组件分布在多块屏幕上", "这组小组件分布在 2 块屏幕上。请把整组移到同一块屏幕。"},
        AlignmentCase {"recognitionRepeated", E::Recognition {E::RecognitionCode::repeatedReading}, "暂时无法识别小组件", "错误编号：E201"},
        AlignmentCase {"recognitionIncomplete", E::Recognition {E::RecognitionCode::incompleteReading}, "暂时无法识别小组件", "错误编号：E202"},
        AlignmentCase {"size", E::Size {}, "小组件尺寸不一致", "请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。"},
        AlignmentCase {"unsupported", E::Unsupported {}, "出演不支持这个排列", "请返回搭配，选择当前出演支持的排列。"},
        AlignmentCase {"covered", E::Covered {}, "小组件被遮挡，出演已暂停", "请移开遮挡小组件的窗口，包括 pellowmar 窗口，露出整组后重试。"},
        AlignmentCase {"obscured", E::Obscured {}, "小组件可能被窗口遮挡", "请移开遮挡小组件的窗口，包括 pellowmar 窗口，露出整组后重试。"},
        AlignmentCase {"changed", E::Changed {}, "摆放已变化，请重新检测", "请按 App 中的排列摆好小组件，然后重新检测。"},
        AlignmentCase {"permission", E::Permission {}, "需要屏幕录制权限", "开启屏幕录制权限，用于识别桌面小组件的位置。"}),
    test::NamedByContent());

// The other headings, by page and failure.
struct HeadingCase {
    const char* name;
    ModelState state;
    ProcessHeading heading;
};

void PrintTo(const HeadingCase& c, std::ostream* out)
{
    *out << c.name;
}

class PageHeading : public testing::TestWithParam<HeadingCase> {};

TEST_P(PageHeading, ByPageAndFailure)
{
    // Every case gets the same step title, and only Locating uses it as its title.
    EXPECT_EQ(processHeading(GetParam().state, "识别编号与排列 · 1 / 4"), GetParam().heading);
}

// On Locating, the count comes from the detection total when one is set, otherwise from the
// published grid (3 × 3 gives 9). SyncError counts the unread slots and lists them one-based on a
// second line. With no slots, or no failure at all, it uses the single-cell wording on one line.
// An Other failure shows its own text. LocateError with no failure names the published grid's last
// cell, 09 of 9.
INSTANTIATE_TEST_SUITE_P(Pages, PageHeading,
    testing::Values(
        HeadingCase {"ready", stateOn(AppPage::Ready), {"小世界准备好了", {"选好的出演与场景，将从桌面上陪你。"}}},
        HeadingCase {"resume", stateOn(AppPage::Resume), {"继续上次的布置", {"出演和场景已经保留，摆好小组件就能开始。"}}},
        HeadingCase {"locatingCountsTheRun",
            with(stateOn(AppPage::Locating), [](auto& s) { s.detectionTotal = 6; }),
            {"识别编号与排列 · 1 / 4", {"请完整露出 6 个小组件，定位后即可继续。"}}},
        HeadingCase {"locatingBeforeCountingUsesThePublishedGrid",
            with(stateOn(AppPage::Locating), [](auto& s) { s.publication = publishedGrid(3, 3); }),
            {"识别编号与排列 · 1 / 4", {"请完整露出 9 个小组件，定位后即可继续。"}}},
        HeadingCase {"syncErrorNamesTheSlotsNotRead",
            with(stateOn(AppPage::SyncError), [](auto& s) { s.failure = FlowFailure {FlowFailure::NotRead {{0, 4}}}; }),
            {"有 2 格还在更新", {"搭配已保留，请露出整组小组件后重试。", "格子 01、05 还没有读取这次搭配。"}}},
        HeadingCase {"syncErrorWithoutSlotsCountsOne",
            with(stateOn(AppPage::SyncError), [](auto& s) { s.failure = FlowFailure {FlowFailure::NotRead {}}; }),
            {"有一格还在更新", {"搭配已保留，请露出整组小组件后重试。"}}},
        HeadingCase {"syncErrorWithoutFailure", stateOn(AppPage::SyncError), {"有一格还在更新", {"搭配已保留，请露出整组小组件后重试。"}}},
        HeadingCase {"otherFailureShowsItsText",
            with(stateOn(AppPage::LocateError), [](auto& s) { s.failure = FlowFailure {FlowFailure::Other {"桌面暂时无法读取"}}; }),
            {"暂时无法识别小组件", {"桌面暂时无法读取"}}},
        HeadingCase {"noFailureNamesTheLastCell",
            with(stateOn(AppPage::LocateError), [](auto& s) { s.publication = publishedGrid(3, 3); }),
            {"还有一格没找到", {"请确认已添加 09，露出整组并保持同一尺寸。"}}},
        HeadingCase {"notReadOnLocateErrorNamesTheLastCell",
            with(stateOn(AppPage::LocateError), [](auto& s) {
                // With a total of 4 and slot 1 unread, the heading names 04, the last cell of the
                // total. It does not name the slot, which would read 02.
                s.detectionTotal = 4;
                s.failure = FlowFailure {FlowFailure::NotRead {{1}}};
            }),
            {"还有一格没找到", {"请确认已添加 04，露出整组并保持同一尺寸。"}}}),
    test::NamedByContent());

// Without a total there is no counted run, so even Locating hides the card. Once a total is set,
// the three locate pages show it and Ready and Resume still do not.
TEST(ProcessPage, DetectionCardOnlyForACountedRun)
{
    ModelState state = stateOn(AppPage::Locating);
    EXPECT_FALSE(showsDetectionProgress(state));
    state.detectionTotal = 4;
    for (AppPage page : {AppPage::Locating, AppPage::LocateError, AppPage::SyncError}) {
        state.page = page;
        EXPECT_TRUE(showsDetectionProgress(state));
    }
    for (AppPage page : {AppPage::Ready, AppPage::Resume}) {
        state.page = page;
        EXPECT_FALSE(showsDetectionProgress(state));
    }
}

TEST(ProcessPage, ButtonsByPage)
{
    using A = ProcessAction;
    const auto actions = [](AppPage page) {
        std::vector<A> list;
        for (const ProcessButton& b : processButtons(page))
            list.push_back(b.action);
        return list;
    };
    EXPECT_EQ(actions(AppPage::Locating), std::vector<A> {A::cancelLocate});
    EXPECT_EQ(actions(AppPage::LocateError), (std::vector<A> {A::openDesktop, A::showPlacementGuide, A::retry}));
    EXPECT_EQ(actions(AppPage::SyncError), (std::vector<A> {A::openDesktop, A::showPlacementGuide, A::retry}));
    EXPECT_EQ(actions(AppPage::Ready), (std::vector<A> {A::openDesktop, A::startPerformance}));
    EXPECT_EQ(actions(AppPage::Resume), (std::vector<A> {A::openDesktop, A::showPlacementGuide}));
    const auto ready = processButtons(AppPage::Ready);
    // The whole button is compared here: its title, flag, style name and action.
    EXPECT_EQ(ready[1], (ProcessButton {"开始演出", true, "confirm", A::startPerformance}));
    EXPECT_EQ(processButtons(AppPage::Resume)[1].title, "继续布置");
}

TEST(ProcessPage, RetryRunsTheFailedKindButResumesALaunch)
{
    // A failed Launch run retries as Resume. Every other reason retries as itself, and a
    // relocation keeps its return page.
    EXPECT_EQ(retryKind(LocateKind::of(LocateReason::Launch)), LocateKind::of(LocateReason::Resume));
    EXPECT_EQ(retryKind(LocateKind::of(LocateReason::Placement)), LocateKind::of(LocateReason::Placement));
    const LocateKind relocate = retryKind(LocateKind::relocate(AppPage::Settings));
    EXPECT_EQ(relocate.reason, LocateReason::Relocate);
    EXPECT_EQ(relocate.returnPage, AppPage::Settings);
}

TEST(DetectionCard, StepsBeforeTheCurrentAreDoneAndAFailureMarksTheActiveOne)
{
    using D = DetectionStep;
    // A step earlier than the current one is done, an equal one is active and a later one is
    // pending. Complete comes after all four, so all of them are done.
    EXPECT_EQ(stepState(D::Inventory, D::Receipts), StepState::done);
    EXPECT_EQ(stepState(D::Receipts, D::Receipts), StepState::active);
    EXPECT_EQ(stepState(D::Scenes, D::Receipts), StepState::pending);
    for (D step : {D::Inventory, D::Identities, D::Receipts, D::Scenes})
        EXPECT_EQ(stepState(step, D::Complete), StepState::done);
    // The failure flag changes only the active step's symbol. Done and pending keep theirs.
    EXPECT_EQ(stepSymbol(StepState::active, true), "exclamationmark.circle");
    EXPECT_EQ(stepSymbol(StepState::active, false), "circle");
    EXPECT_EQ(stepSymbol(StepState::done, true), "checkmark.circle.fill");
    EXPECT_EQ(stepSymbol(StepState::pending, true), "circle");

    ModelState state = stateOn(AppPage::Locating);
    state.identifiedSlots = {0, 1};
    state.confirmedScenes = {1};
    // Slot 1 is both identified and confirmed and reads confirmed, so confirmation outranks
    // identification. Slot 2 is in neither list and stays pending.
    EXPECT_EQ(chipState(state, 1), ChipState::confirmed);
    EXPECT_EQ(chipState(state, 0), ChipState::identified);
    EXPECT_EQ(chipState(state, 2), ChipState::pending);
}

// The placement instruction by the published and the needed widget counts.
struct PlacementCase {
    const char* name;
    int cells;
    std::optional<int> published;
    PlacementInstruction kind;
    const char* text;
};

void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class PlacementInstructions : public testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementInstructions, ByChangeInWidgetCount)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(placementInstruction(c.cells, c.published), c.kind);
    EXPECT_EQ(placementInstructionText(c.cells, c.published, UILanguage::zh), c.text);
}

// No published count means a first placement. Otherwise the difference picks the text: 4 to 9 adds
// 5, 9 to 6 removes 3 and keeps 6, and equal counts only move the widgets.
INSTANTIATE_TEST_SUITE_P(Cases, PlacementInstructions,
    testing::Values(
        PlacementCase {"nothingPublished", 4, std::nullopt, PlacementInstruction::firstPlacement,
            "点击下方的「添加小组件…」打开「pellowmar 小组件」，搜索 pellowmar。"},
        PlacementCase {"fromFourToNine", 9, 4, PlacementInstruction::add, "在现有小组件旁再添加 5 个 pellowmar 小组件。"},
        PlacementCase {"fromNineToSix", 6, 9, PlacementInstruction::remove, "移除多余的 3 个小组件，保留 6 个。"},
        PlacementCase {"sameCount", 6, 6, PlacementInstruction::keep, "沿用现有的小组件，调整它们的位置即可。"}),
    test::NamedByContent());

TEST(PlacementInstructions, FirstPlacementNamesTheGalleryInEveryLanguage)
{
    const std::string source = placementInstructionText(4, std::nullopt, UILanguage::zh);
    // Given the Chinese source text, the helper must report no language missing from that text's
    // row.
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(source), std::vector<std::string> {});
    EXPECT_EQ(placementInstructionText(4, std::nullopt, UILanguage::en),
        "Click “Add Widgets…” below to open pellowmar Widgets, then search for pellowmar.");
}

TEST(PlacementInstructions, TheGalleryLinkShowsWhereWidgetsAreToBeAdded)
{
    // The link's title is the gallery's own name for the gesture.
    EXPECT_EQ(placementGalleryLink(4, std::nullopt, UILanguage::en), "Add Widgets…");
    // Only the first placement and an addition get a link. Removal and keeping get none.
    EXPECT_EQ(placementGalleryLink(9, 4, UILanguage::zh), "添加小组件…");
    EXPECT_EQ(placementGalleryLink(6, 9, UILanguage::en), std::nullopt);
    EXPECT_EQ(placementGalleryLink(6, 6, UILanguage::en), std::nullopt);
    EXPECT_EQ(test::languagesMissingFromInterfaceRow(*placementGalleryLink(4, std::nullopt, UILanguage::zh)),
        std::vector<std::string> {});
}

TEST(PlacementCard, NamesTheNumbersToAdd)
{
    EXPECT_EQ(placementCardText(1, UILanguage::zh),
        "添加「01」（任一编号均可）。\n各添加一次；统一选小号或大号，按左图排齐。场景顺序由 App 分配。");
    // Only the first line is compared: with 4 cells the card names the range 01 to 04, while 1
    // cell names 01 alone.
    EXPECT_EQ(placementCardText(4, UILanguage::zh).substr(0, placementCardText(4, UILanguage::zh).find('\n')),
        "添加「01」至「04」，或任选 4 个不重复的编号。");
}

TEST(PermissionGuide, LeadsToAnX11SessionInEveryLanguage)
{
    EXPECT_EQ(permissionGuideSteps(true, UILanguage::zh).back(), "返回 App，确认已授权。");
    EXPECT_EQ(permissionGuideSteps(false, UILanguage::zh).back(), "回到这里，看到“已授权”即完成。");
    // The missing keys are snapshotted before the guides are built in three more languages and
    // compared after. Equal sets show that no key was missing in those languages.
    const auto before = Copy::missingKeys();
    for (UILanguage language : {UILanguage::en, UILanguage::ja, UILanguage::de})
        for (bool compact : {false, true})
            EXPECT_EQ(permissionGuideSteps(compact, language).size(), 3u);
    EXPECT_EQ(Copy::missingKeys(), before);
}

TEST(DownloadScreen, BarStartsAtTwoPercentAndFillsAtOne)
{
    // The fill is the fraction of a 280-wide bar, with a floor of 2 %, which is 5.6. At 0.01 the
    // product would be 2.8, so the floor holds. 0.5 gives 140, and anything past 1 clamps to 280.
    EXPECT_DOUBLE_EQ(downloadBarFill(0), 5.6);
    EXPECT_DOUBLE_EQ(downloadBarFill(0.01), 5.6);
    EXPECT_DOUBLE_EQ(downloadBarFill(0.5), 140);
    EXPECT_DOUBLE_EQ(downloadBarFill(0.999), 0.999 * 280);
    EXPECT_DOUBLE_EQ(downloadBarFill(1), 280);
    EXPECT_DOUBLE_EQ(downloadBarFill(1.5), 280);
    // The bar's spoken value is the whole percent done.
    EXPECT_EQ(progressPercent(0.456), "45%");
    // 0.456 reads 45%, not 46%, so the percent is truncated, not rounded.
    EXPECT_EQ(progressPercent(1), "100%");
    EXPECT_EQ(productName(UILanguage::ja), "ペロウマー");
    EXPECT_EQ(productName(UILanguage::en), "pellowmar");
}

} // namespace
} // namespace pellowmar
