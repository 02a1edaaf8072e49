/*
 * Checks the language relaunch helpers: the arguments a running instance gives the one it starts,
 * how the new instance parses them back, how the running language weighs the argument against the
 * stored override, and how the wait on an update session is bounded. The wait takes its blocking
 * check and its sleep as arguments, so the tests count sleeps without any real time passing.
 */
#include "app/command-line.h"
#include "app/interface-language.h"
#include "app/language-relaunch.h"
#include "model/user-settings.h"
#include "store/language-override.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-defaults.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(LanguageRelaunch, ArgumentsNameThisProcessAndTheLanguage)
{
    EXPECT_EQ(relaunchArguments(4242, UILanguage::zhHant),
        (QStringList {"--relaunch-after-process", "4242", "--ui-language", "zh-Hant"}));
    // The new instance reads them back.
    const QStringList arguments = QStringList {"pellowmar"} + relaunchArguments(4242, UILanguage::fr);
    EXPECT_EQ(relaunchAfterProcess(arguments, 1), 4242);
    EXPECT_EQ(uiLanguageArgument(arguments), UILanguage::fr);
}

TEST(LanguageRelaunch, AFrenchPreferenceUnderAnEnglishRunRelaunchesInFrench)
{
    test::FakeDefaults defaults;
    settings::language.write(defaults, LanguagePreference::fr);
    // The override is written from the stored preference, so that a run without the argument later
    // finds French there.
    writeLanguageOverride(settings::language.read(defaults), defaults);
    const QStringList englishRun {"pellowmar", "--relaunch-after-process", "77", "--ui-language", "en"};
    // The argument wins over the French override while it is present.
    EXPECT_EQ(runningLanguage(englishRun, defaults), UILanguage::en);
    EXPECT_EQ(preferredInterfaceLanguage(defaults), UILanguage::fr);
    EXPECT_EQ(relaunchArguments(99, preferredInterfaceLanguage(defaults)),
        (QStringList {"--relaunch-after-process", "99", "--ui-language", "fr"}));
    // Without the argument the override decides, so the relaunched run agrees.
    EXPECT_EQ(runningLanguage({"pellowmar"}, defaults), UILanguage::fr);
}

TEST(LanguageRelaunch, TheUpdateSessionWaitEndsWithTheSession)
{
    test::coreApplication();
    int sleeps = 0;
    // The check holds for sleeps 0, 1 and 2 and fails at 3, so the wait sleeps three times, 100 ms
    // each.
    test::runTask(waitWhileUpdateSessionBlocks([&sleeps] { return sleeps < 3; },
        [&sleeps](std::chrono::milliseconds duration) -> QCoro::Task<> {
            EXPECT_EQ(duration, std::chrono::milliseconds(100));
            ++sleeps;
            co_return;
        }));
    EXPECT_EQ(sleeps, 3);
}

TEST(LanguageRelaunch, ASessionThatNeverEndsIsWaitedForSixtySeconds)
{
    test::coreApplication();
    int sleeps = 0;
    test::runTask(waitWhileUpdateSessionBlocks([] { return true; },
        [&sleeps](std::chrono::milliseconds) -> QCoro::Task<> {
            ++sleeps;
            co_return;
        }));
    // 600 sleeps of 100 ms make the sixty-second bound.
    EXPECT_EQ(sleeps, 600);
}

} // namespace
} // namespace pellowmar
