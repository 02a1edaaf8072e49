/*
 * Checks shownFileName case by case. Each NameCase gives a name, a character limit and the
 * expected text; the test compares the result with that text, then passes the result through again
 * and expects it to come back unchanged. In the expected strings, line breaks, terminal escapes,
 * C1 controls, line separators, direction overrides and marks, and bytes that are not UTF-8 each
 * become the replacement character. Over-long names are cut so that the ellipsis counts as one of
 * the allowed characters.
 */
#include "text/shown-file-name.h"

#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pellowmar {
namespace {

struct NameCase {
    const char* what;
    std::string name;
    // Counted in characters, not bytes: "メモメモメモ" with 4 keeps three characters and adds the
    // ellipsis as the fourth.
    std::size_t maxCharacters;
    std::string shown;
};
// Lets gtest print a failing case as its description only.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.what; }

class ShownFileName : public testing::TestWithParam<NameCase> { };

TEST_P(ShownFileName, IsValidTextThatCannotChangeTheTextAroundIt)
{
    const auto& c = GetParam();
    const std::string shown = shownFileName(c.name, c.maxCharacters);
    EXPECT_EQ(shown, c.shown);
    // Shown again, it stays as it is.
    EXPECT_EQ(shownFileName(shown, c.maxCharacters), shown);
}

// The Unicode replacement character U+FFFD, held as UTF-8 so it can be joined with the expected
// text.
const std::string replaced = "\uFFFD";

// With a limit of 5, "abcdef" keeps four letters and the ellipsis fills the fifth place. With a
// limit of 0, any name gives an empty string.
INSTANTIATE_TEST_SUITE_P(Cases, ShownFileName,
    testing::Values(
        NameCase {"a plain name", "notes.txt", 80, "notes.txt"},
        NameCase {"a name of other scripts", "メモ 한글 ü.txt", 80, "メモ 한글 ü.txt"},
        NameCase {"markup and a template, which are only text", "<b>{0}</b> #", 80, "<b>{0}</b> #"},
        NameCase {"a line feed", "notes\n.txt", 80, "notes" + replaced + ".txt"},
        NameCase {"a terminal escape and DEL", "\x1b[31mred\x7f", 80, replaced + "[31mred" + replaced},
        NameCase {"a C1 control", "a\u0085b", 80, "a" + replaced + "b"},
        NameCase {"a line separator", "a\u2028b", 80, "a" + replaced + "b"},
        NameCase {"a right-to-left override", "photo\u202Egnp.exe", 80, "photo" + replaced + "gnp.exe"},
        NameCase {"a right-to-left isolate and mark", "\u2067x\u200F", 80, replaced + "x" + replaced},
        NameCase {"bytes that are not UTF-8", "caf\xe9 \xff\xfe", 80, "caf" + replaced + " " + replaced + replaced},
        NameCase {"a character cut short", "ab\xe3\x81", 80, "ab" + replaced},
        NameCase {"an encoded surrogate", "a\xed\xa0\x80", 80, "a" + replaced + replaced + replaced},
        NameCase {"as long as allowed", "abcde", 5, "abcde"},
        NameCase {"one longer", "abcdef", 5, "abcd…"},
        NameCase {"long, counted in characters", "メモメモメモ", 4, "メモメ…"},
        NameCase {"long with a control at the cut", "abc\n\nxyz", 4, "abc…"},
        NameCase {"nothing allowed", "abc", 0, ""},
        NameCase {"empty", "", 80, ""}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
