/*
 * Checks the title and hint GalleryAlignmentError gives for each of its cases, which language the
 * texts follow, and how errors compare. The first test pins every case's Chinese text and checks
 * that description() joins title and hint with " · " and that what() returns the same text. The
 * second test switches to English and shows that title(language) picks a language regardless of
 * the current one. The third test shows that equality looks at both the case and its payload, and
 * pins the text codes for recognition failures.
 */
#include "detection/gallery-alignment-error.h"

#include "tests/support/interface-language-scope.h"
#include "text/ui-language.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

    using E = GalleryAlignmentError;

    using LanguageGuard = test::InterfaceLanguageScope;

    TEST(GalleryAlignmentError, TitlesAndHintsInTheSourceLanguage)
    {
        // Covered and Obscured share this hint.
        const std::string reveal = "请移开遮挡小组件的窗口，包括 pellowmar 窗口，露出整组后重试。";
        const struct {
            E::Case reason;
            const char* title;
            std::string hint;
        } cases[] = {
            {E::Missing {{1, 4}}, "还有 2 格没找到", "请确认已添加 02、05，露出整组并保持同一尺寸。"},
            {E::Missing {{3}}, "还有一格没找到", "请确认已添加 04，露出整组并保持同一尺寸。"},
            {E::Extra {4, 5}, "小组件数量超出方案",
                "方案需要 4 个小组件，桌面上有 5 个。请移除 1 个（编号任选，不重复即可），或先在 App 中重新选择排列。"},
            {E::Fewer {4, 1}, "还有 3 格没找到", "方案需要 4 个小组件，桌面上有 1 个。请再添加 3 个编号不重复的小组件。"},
            {E::Content {{0}}, "场景画面还未确认", "还未确认编号 01 的场景画面。搭配已保留，请等候小组件刷新后重试。"},
            {E::Irregular {{2, 3}}, "排列还不整齐", "请把同尺寸小组件摆成 2 行 × 3 列，保持间距一致。"},
            {E::Layout {{2, 3}, {1, 6}}, "桌面排列与 App 方案不一致",
                "当前方案：2 × 3；检测到桌面：1 × 6。请按方案摆放，或返回搭配修改排列后应用。"},
            {E::Unavailable {"窗口列表读取失败"}, "暂时无法识别小组件", "窗口列表读取失败"},
            {E::DuplicateNumbers {{2}}, "发现重复的编号",
                "编号 03 的小组件添加了不止一个（也包括其他屏幕上的）。请每个编号只保留一个：右键多余的小组件，选「移除小组件」。"},
            {E::Unnumbered {1}, "有小组件还没选编号",
                "有 1 个 pellowmar 小组件还没有选择编号。请右键它，选「移除小组件」，再改加带编号的小组件。"},
            {E::Displays {2}, "小组件分布在多块屏幕上", "这组小组件分布在 2 块屏幕上。请把整组移到同一块屏幕。"},
            {E::Recognition {E::RecognitionCode::repeatedReading}, "暂时无法识别小组件", "错误编号：E201"},
            {E::Recognition {E::RecognitionCode::incompleteReading}, "暂时无法识别小组件", "错误编号：E202"},
            {E::Size {}, "小组件尺寸不一致", "请统一使用小号或大号正方形小组件，不支持中号及混合尺寸。"},
            {E::Unsupported {}, "出演不支持这个排列", "请返回搭配，选择当前出演支持的排列。"},
            {E::Covered {}, "小组件被遮挡，出演已暂停", reveal},
            {E::Obscured {}, "小组件可能被窗口遮挡", reveal},
            {E::Changed {}, "摆放已变化，请重新检测", "请按 App 中的排列摆好小组件，然后重新检测。"},
            {E::Permission {}, "需要屏幕录制权限", "开启屏幕录制权限，用于识别桌面小组件的位置。"},
        };
        // All texts in the loop are compared in zh, set for the rest of the test through the scope
        // object.
        LanguageGuard zh(UILanguage::zh);
        for (const auto& c : cases) {
            const E error(c.reason);
            EXPECT_EQ(error.title(), c.title);
            EXPECT_EQ(error.hint(), c.hint) << c.title;
            EXPECT_EQ(error.description(), std::string(c.title) + " · " + c.hint);
            EXPECT_EQ(std::string(error.what()), error.description());
        }
    }

    TEST(GalleryAlignmentError, TextsFollowTheCurrentLanguage)
    {
        // These are built before the switch to English, yet their titles come out in English, so
        // the text is chosen when it is read.
        const E missing(E::Missing {{0, 1}});
        const E recognition(E::Recognition {E::RecognitionCode::incompleteReading});
        LanguageGuard en(UILanguage::en);
        EXPECT_EQ(missing.title(), "2 widgets are still missing");
        EXPECT_EQ(recognition.hint(), "Error E202");
        EXPECT_EQ(missing.title(UILanguage::zh), "还有 2 格没找到");
        // A case with no payload also changes its title with the language.
        EXPECT_NE(E(E::Permission {}).title(), "需要屏幕录制权限") << "fixed titles are translated too";
    }

    TEST(GalleryAlignmentError, CasesCompareByPayload)
    {
        EXPECT_EQ(E(E::Extra {4, 5}), E(E::Extra {4, 5}));
        // Same numbers under a different case are not equal.
        EXPECT_NE(E(E::Extra {4, 5}), E(E::Fewer {4, 5}));
        EXPECT_NE(E(E::Missing {{1}}), E(E::Missing {{2}}));
        EXPECT_EQ(E::code(E::RecognitionCode::repeatedReading), "E201");
        EXPECT_EQ(E::code(E::RecognitionCode::incompleteReading), "E202");
    }

} // namespace
} // namespace pellowmar
