/*
 * Checks how the command line is read: which process a relaunch waits for, whether the widget
 * diagnosis mode is chosen, which interface language is asked for, and which arguments are links.
 * The relaunch and mode checks are parameterized tables, each row pairing an argument list with
 * its expected result and named by its content. The language and link checks are plain assertions.
 */
#include "app/command-line.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// One row of the relaunch table: the arguments given and the process number expected, or none
// where the value is refused. PrintTo prints the row's name in failure output.
struct RelaunchCase {
    const char* name;
    QStringList arguments;
    std::optional<std::int32_t> process;
    friend void PrintTo(const RelaunchCase& c, std::ostream* out) { *out << c.name; }
};

// Passed as the app's own process number; the "own process" row gives the same 4242 and expects
// none.
constexpr std::int64_t ownProcess = 4242;

std::vector<RelaunchCase> relaunchCases()
{
    const QString option = QString::fromLatin1(arguments::relaunchAfterProcess);
    // "2147483647" is the largest 32-bit value and is accepted, while "2147483648", one more,
    // expects none. Only a separate value after the option counts, so "option=1234" gives none.
    // With the option given twice, the first value, 11, is the one taken.
    return {
        {"a process", {"pellowmar", option, "1234"}, 1234},
        {"a plus sign", {"pellowmar", option, "+77"}, 77},
        {"the largest 32 bit value", {"pellowmar", option, "2147483647"}, 2147483647},
        {"beyond 32 bits", {"pellowmar", option, "2147483648"}, std::nullopt},
        {"own process", {"pellowmar", option, "4242"}, std::nullopt},
        {"zero", {"pellowmar", option, "0"}, std::nullopt},
        {"negative", {"pellowmar", option, "-5"}, std::nullopt},
        {"a word", {"pellowmar", option, "twelve"}, std::nullopt},
        {"digits then a word", {"pellowmar", option, "12ab"}, std::nullopt},
        {"a sign alone", {"pellowmar", option, "-"}, std::nullopt},
        {"nothing after the option", {"pellowmar", option}, std::nullopt},
        {"joined with equals", {"pellowmar", option + "=1234"}, std::nullopt},
        {"the first of two", {"pellowmar", option, "11", option, "22"}, 11},
    };
}

class RelaunchArgument : public testing::TestWithParam<RelaunchCase> {};

TEST_P(RelaunchArgument, NamesTheProcessToWaitFor)
{
    EXPECT_EQ(relaunchAfterProcess(GetParam().arguments, ownProcess), GetParam().process);
}

INSTANTIATE_TEST_SUITE_P(Cases, RelaunchArgument, testing::ValuesIn(relaunchCases()), test::NamedByContent());

struct ModeCase {
    const char* name;
    QStringList arguments;
    bool diagnosis;
    friend void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }
};

class ModeArgument : public testing::TestWithParam<ModeCase> {};

// The option counts only when spelled whole, in lower case, with two hyphens and no "=value";
// where it stands among other arguments does not matter.
TEST_P(ModeArgument, ChoosesTheDiagnosisOnlyForTheWholeOption)
{
    EXPECT_EQ(wantsWidgetDiagnosis(GetParam().arguments), GetParam().diagnosis);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModeArgument,
    testing::Values(ModeCase {"alone", {"pellowmar", "--diagnose-widgets"}, true},
        ModeCase {"last of several", {"pellowmar", "-x", "y", "--diagnose-widgets"}, true},
        ModeCase {"next to a relaunch", {"pellowmar", "--relaunch-after-process", "99", "--diagnose-widgets"}, true},
        ModeCase {"with an equals sign", {"pellowmar", "--diagnose-widgets=1"}, false},
        ModeCase {"in other letter case", {"pellowmar", "--Diagnose-Widgets"}, false},
        ModeCase {"with one hyphen", {"pellowmar", "-diagnose-widgets"}, false},
        ModeCase {"none", {"pellowmar"}, false}),
    test::NamedByContent());

TEST(UILanguageArgument, IsOneOfTheEightLanguagesOrNothing)
{
    // Language names match case-sensitively, so "FR" gives none; "system" or a missing value also
    // gives none rather than a language.
    EXPECT_EQ(uiLanguageArgument({"pellowmar", "--ui-language", "fr"}), UILanguage(UILanguage::fr));
    EXPECT_EQ(uiLanguageArgument({"pellowmar", "--ui-language", "zh-Hant"}), UILanguage(UILanguage::zhHant));
    EXPECT_EQ(uiLanguageArgument({"pellowmar", "--ui-language", "FR"}), std::nullopt);
    EXPECT_EQ(uiLanguageArgument({"pellowmar", "--ui-language", "system"}), std::nullopt);
    EXPECT_EQ(uiLanguageArgument({"pellowmar", "--ui-language"}), std::nullopt);
}

TEST(LinkArguments, AreThePellowmarLinksInOrderButNotTheProgram)
{
    EXPECT_EQ(linkArguments({"pellowmar:x", "pellowmar://slot/3", "--ui-language", "PELLOWMAR://Account/return",
                  "https://example.org", "pellowmarx://slot/1"}),
        QStringList({"pellowmar://slot/3", "PELLOWMAR://Account/return"}));
}

} // namespace
} // namespace pellowmar
