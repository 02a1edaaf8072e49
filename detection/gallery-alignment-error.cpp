/*
 * Turns each detection failure case into a title and a hint text in a given interface language.
 * title and hint each visit the held case with one lambda per alternative, and most of those
 * lambdas pass a fixed text or the case's numbers to Copy. The overloads without a language use
 * the current one, and description joins both parts.
 */
#include "detection/gallery-alignment-error.h"

#include "text/copy.h"

namespace pellowmar {

namespace {

    // Combines several lambdas into one callable; std::visit then fails to compile if any
    // alternative of Case lacks a matching lambda, so a new case must be added to both title and
    // hint.
    template <class... Ts>
    struct Overloaded : Ts... {
        using Ts::operator()...;
    };
    // Lets Overloaded {...} take its base types from the lambdas passed in.
    template <class... Ts>
    Overloaded(Ts...) -> Overloaded<Ts...>;

    using E = GalleryAlignmentError;

    // cannotRecognise is shared by two titles (Unavailable and Recognition), and revealGroup by
    // two hints (Covered and Obscured).
    constexpr std::string_view cannotRecognise = "暂时无法识别小组件";
    constexpr std::string_view revealGroup = "请移开遮挡小组件的窗口，包括 pellowmar 窗口，露出整组后重试。";

    // Narrows the grid counts to the int that the Copy hint builders are given.
    int asInt(std::int64_t value) { return static_cast<int>(value); }

} // namespace

std::string_view GalleryAlignmentError::code(RecognitionCode code)
{
    // Any code other than repeatedReading maps to "E202".
    return code == RecognitionCode::repeatedReading ? "E201" : "E202";
}

GalleryAlignmentError::GalleryAlignmentError(Case reason)
    : reason_(std::move(reason))
{
}

std::string GalleryAlignmentError::title(UILanguage language) const
{
    const Copy copy {language};
    // Missing counts its slots, while Fewer subtracts: expected 9 and actual 7 give two missing
    // widgets; every other case has one fixed title.
    return std::visit(Overloaded {
                          [&](const E::Missing& c) { return copy.widgetsMissing(static_cast<int>(c.slotList.size())); },
                          [&](const E::Extra&) { return copy.text("小组件数量超出方案"); },
                          [&](const E::Fewer& c) { return copy.widgetsMissing(c.expected - c.actual); },
                          [&](const E::Content&) { return copy.text("场景画面还未确认"); },
                          [&](const E::Irregular&) { return copy.text("排列还不整齐"); },
                          [&](const E::Layout&) { return copy.text("桌面排列与 App 方案不一致"); },
                          [&](const E::Unavailable&) { return copy.text(cannotRecognise); },
                          [&](const E::DuplicateNumbers&) { return copy.text("发现重复的编号"); },
                          [&](const E::Unnumbered&) { return copy.text("有小组件还没选编号"); },
                          [&](const E::Displays&) { return copy.text("小组件分布在多块屏幕上"); },
                          [&](const E::Recognition&) { return copy.text(cannotRecognise); },
                          [&](const E::Size&) { return copy.text("小组件尺寸不一致"); },
                          [&](const E::Unsupported&) { return copy.text("出演不支持这个排列"); },
                          [&](const E::Covered&) { return copy.text("小组件被遮挡，出演已暂停"); },
                          [&](const E::Obscured&) { return copy.text("小组件可能被窗口遮挡"); },
                          [&](const E::Changed&) { return copy.text("摆放已变化，请重新检测"); },
                          [&](const E::Permission&) { return copy.text("需要屏幕录制权限"); },
                      },
        reason_);
}

std::string GalleryAlignmentError::hint(UILanguage language) const
{
    const Copy copy {language};
    // Unavailable returns its own text unchanged, without going through Copy; Recognition hands
    // its code, "E201" or "E202", to the hint.
    return std::visit(Overloaded {
                          [&](const E::Missing& c) { return copy.missingWidgetsHint(c.slotList); },
                          [&](const E::Extra& c) { return copy.extraWidgetsHint(c.expected, c.actual); },
                          [&](const E::Fewer& c) { return copy.fewerWidgetsHint(c.expected, c.actual); },
                          [&](const E::Content& c) { return copy.contentHint(c.slotList); },
                          [&](const E::Irregular& c) { return copy.irregularHint(asInt(c.grid.rows), asInt(c.grid.columns)); },
                          [&](const E::Layout& c) {
                              // The expected rows and columns come before the actual ones.
                              return copy.layoutMismatchHint(asInt(c.expected.rows), asInt(c.expected.columns),
                                  asInt(c.actual.rows), asInt(c.actual.columns));
                          },
                          [&](const E::Unavailable& c) { return c.text; },
                          [&](const E::DuplicateNumbers& c) { return copy.duplicateNumbersHint(c.slotList); },
                          [&](const E::Unnumbered& c) { return copy.unnumberedHint(c.count); },
                          [&](const E::Displays& c) { return copy.displaysHint(c.count); },
                          [&](const E::Recognition& c) { return copy.recognitionHint(code(c.code)); },
                          [&](const E::Size&) { return copy.text("请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。"); },
                          [&](const E::Unsupported&) { return copy.text("请返回搭配，选择当前出演支持的排列。"); },
                          [&](const E::Covered&) { return copy.text(revealGroup); },
                          [&](const E::Obscured&) { return copy.text(revealGroup); },
                          [&](const E::Changed&) { return copy.text("请按 App 中的排列摆好小组件，然后重新检测。"); },
                          [&](const E::Permission&) { return copy.text("开启屏幕录制权限，用于识别桌面小组件的位置。"); },
                      },
        reason_);
}

// These read the current language on each call.
std::string GalleryAlignmentError::title() const { return title(UILanguage::current()); }
std::string GalleryAlignmentError::hint() const { return hint(UILanguage::current()); }

std::string GalleryAlignmentError::description() const
{
    // Read once so that title and hint share one language even if the current one changes between
    // the two calls.
    const UILanguage language = UILanguage::current();
    return title(language) + " · " + hint(language);
}

} // namespace pellowmar
