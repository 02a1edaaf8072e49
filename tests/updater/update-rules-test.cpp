/*
 * Checks the update rules: the strict release-version parser and its ordering, the refusal of
 * update items that are not newer or not allowed for the running build, the channels each version
 * may see, build-number parsing and the displayed version. Parameterised cases are named from
 * their content through the PrintTo overloads.
 */
#include "updater/release-version.h"
#include "updater/update-rules.h"
#include "text/copy.h"

#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace pellowmar {
namespace {

struct ParseCase {
    std::string text;
    bool parses;
};
// Signs and spaces are spelt out so that every case keeps a name of its own.
void PrintTo(const ParseCase& c, std::ostream* out)
{
    // An empty text would print nothing before the verdict, so it gets a word of its own.
    if (c.text.empty())
        *out << "empty";
    for (const char ch : c.text) {
        if (ch == ' ')
            *out << " space ";
        else if (ch == '+')
            *out << " plus ";
        else if (ch == '-')
            *out << " dash ";
        else
            *out << ch;
    }
    *out << (c.parses ? " parses" : " refused");
}

class ReleaseVersionParsing : public testing::TestWithParam<ParseCase> { };

TEST_P(ReleaseVersionParsing, AcceptsOnlyTheStrictForm)
{
    EXPECT_EQ(parseReleaseVersion(GetParam().text).has_value(), GetParam().parses);
}

// The accepted form is three dot-separated decimals with no leading zeros, optionally followed by
// -beta.N or -rc.N in lower case, where N is a positive number with no leading zero. Each number
// must fit a signed 64-bit integer, so 9223372036854775807 parses and one more is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ReleaseVersionParsing,
    testing::Values(ParseCase { "1.2.3", true }, ParseCase { "0.10.0", true }, ParseCase { "1.2.3-beta.1", true },
        ParseCase { "2.0.0-rc.12", true }, ParseCase { "9223372036854775807.0.0", true },
        ParseCase { "9223372036854775808.0.0", false }, ParseCase { "", false }, ParseCase { "1.2", false },
        ParseCase { "1.2.3.4", false }, ParseCase { "01.2.3", false }, ParseCase { "1..3", false },
        ParseCase { "1.2.3-beta", false }, ParseCase { "1.2.3-beta.0", false }, ParseCase { "1.2.3-beta.01", false },
        ParseCase { "1.2.3-alpha.1", false }, ParseCase { "1.2.3-RC.1", false }, ParseCase { "1.2.3-beta.1-x", false },
        ParseCase { " 1.2.3", false }, ParseCase { "1.2.3-", false }, ParseCase { "+1.2.3", false },
        ParseCase { "1.2.3-rc.+1", false }, ParseCase { "1.2.3-rc.1.2", false }),
    test::NamedByContent());

TEST(ReleaseVersionOrder, FollowsKindThenNumber)
{
    // Beta comes before rc, which comes before the release, and numbers compare numerically:
    // beta.3 < beta.10 and 1.2.0 < 1.10.0.
    const char* ascending[] = { "1.2.0-beta.3", "1.2.0-beta.10", "1.2.0-rc.1", "1.2.0", "1.2.1-beta.1", "1.10.0" };
    for (std::size_t i = 1; i < std::size(ascending); ++i)
        EXPECT_LT(*parseReleaseVersion(ascending[i - 1]), *parseReleaseVersion(ascending[i]))
            << ascending[i - 1] << " < " << ascending[i];
    const auto parsed = *parseReleaseVersion("2.0.0-rc.12");
    // Fields: major, minor, patch, kind, prerelease number.
    EXPECT_EQ(parsed, (ReleaseVersion { 2, 0, 0, ReleaseVersion::Kind::rc, 12 }));
}

struct RefusalCase {
    std::string running;
    std::int64_t runningBuild;
    std::string update;
    std::string updateBuild;
    bool allowed;
    bool distribution = true;
};
void PrintTo(const RefusalCase& c, std::ostream* out)
{
    *out << (c.distribution ? "" : "local ") << (c.running.empty() ? "unparsable" : c.running) << " build " << c.runningBuild
         << " to " << c.update << " build "
         << (c.updateBuild.starts_with('+') ? "plus " + c.updateBuild.substr(1) : c.updateBuild)
         << (c.allowed ? " allowed" : " refused");
}

class UpdateRefusal : public testing::TestWithParam<RefusalCase> { };

TEST_P(UpdateRefusal, AllowsOnlyNewerVersionsOnTheRunningChannel)
{
    const auto& c = GetParam();
    // Fields: version, build, distribution flag and an empty fourth field.
    const RunningApp app { c.running, c.runningBuild, c.distribution, {} };
    const auto refusal = updateRefusal(app, UpdateItem { c.update, c.updateBuild, {} }, UILanguage::en);
    // No refusal means allowed; a refusal carries the app's domain, code 1, and English copy that
    // must differ from the source key.
    EXPECT_EQ(!refusal.has_value(), c.allowed);
    if (refusal) {
        EXPECT_EQ(refusal->domain, "dev.pellowmar.app.update");
        EXPECT_EQ(refusal->code, 1);
        EXPECT_EQ(refusal->description, Copy::text("更新版本不适用于当前 App。", UILanguage::en));
        EXPECT_NE(refusal->description, "更新版本不适用于当前 App。");
    }
}

// A release at build 10 accepts only a newer release with a higher build (1.4.1/11 yes, 1.4.1/10
// and 1.4.0/11 no) and never a beta, while a beta accepts a newer beta, rc or release. A
// non-numeric update build reads as 0, so "eleven" is refused against build 10 but "x" passes
// against −5, and "+11" reads as 11. An unparsable running version and a local build are refused.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateRefusal,
    testing::Values(RefusalCase { "1.4.0", 10, "1.5.0-beta.1", "20", false }, RefusalCase { "1.4.0", 10, "1.4.1", "11", true },
        RefusalCase { "1.4.0", 10, "1.4.1", "10", false }, RefusalCase { "1.4.0", 10, "1.3.9", "11", false },
        RefusalCase { "1.4.0", 10, "1.4.0", "11", false }, RefusalCase { "1.5.0-beta.2", 10, "1.5.0-beta.3", "11", true },
        RefusalCase { "1.5.0-beta.2", 10, "1.5.0-rc.1", "11", true }, RefusalCase { "1.5.0-beta.2", 10, "1.5.0", "11", true },
        RefusalCase { "1.5.0-beta.2", 10, "1.5.0-beta.1", "11", false }, RefusalCase { "", 0, "1.5.0", "11", false },
        RefusalCase { "1.4.0", 10, "1.4.1", "eleven", false }, RefusalCase { "1.4.0", -5, "1.4.1", "x", true },
        RefusalCase { "1.4.0", 10, "1.4.1", "+11", true }, RefusalCase { "1.4.0", 10, "1.4.x", "11", false },
        RefusalCase { "1.4.0", 10, "1.4.1", "11", false, false }),
    test::NamedByContent());

TEST(UpdateChannels, OnlyPrereleasesAndUnknownVersionsSeeBetaAndRc)
{
    // Releases see no prerelease channels; prereleases and versions that do not parse see both
    // beta and rc.
    EXPECT_TRUE(allowedUpdateChannels("1.4.0").empty());
    const std::set<std::string> prerelease { "beta", "rc" };
    EXPECT_EQ(allowedUpdateChannels("1.5.0-beta.2"), prerelease);
    EXPECT_EQ(allowedUpdateChannels("2.0.0-rc.1"), prerelease);
    EXPECT_EQ(allowedUpdateChannels(""), prerelease);
    EXPECT_EQ(allowedUpdateChannels("dev"), prerelease);
}

TEST(BuildNumbers, ReadDecimalIntegersWithASignElseZero)
{
    EXPECT_EQ(updateBuild("42"), 42);
    EXPECT_EQ(updateBuild("-42"), -42);
    // One past the int64 maximum reads as 0, like any text that is not a whole decimal.
    EXPECT_EQ(updateBuild("9223372036854775808"), 0);
    EXPECT_EQ(updateBuild("1.0"), 0);
}

TEST(DisplayVersion, DistributionShowsTheReleaseLocalShowsTheRevision)
{
    // A distribution build shows its release; a local build shows the local label in the requested
    // language, with " · revision" only when there is a revision.
    EXPECT_EQ(displayVersion(RunningApp { "1.4.0", 7, true, "abc123" }, UILanguage::zh), "1.4.0");
    EXPECT_EQ(displayVersion(RunningApp { "1.4.0", 7, false, "abc123" }, UILanguage::zh), "本地开发版 · abc123");
    EXPECT_EQ(displayVersion(RunningApp { "", 0, false, "" }, UILanguage::zh), "本地开发版");
    EXPECT_EQ(displayVersion(RunningApp { "", 0, false, "abc123" }, UILanguage::de),
        Copy::text("本地开发版", UILanguage::de) + " · abc123");
}

} // namespace
} // namespace pellowmar
