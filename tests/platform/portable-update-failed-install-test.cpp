/*
 * Pins the text format of the record a failed install leaves, through a table read by
 * parseFailedInstallRecord and a write-then-read round trip through failedInstallRecordText. A
 * record is three newline-ended lines (version, build, 64-character digest), optionally followed
 * by a reason line and the names under it. An unknown reason, a known reason with no names, or
 * more than three names keeps the three lines and drops the rest. Less than three whole lines
 * reads as no record at all. Control characters in a name come back replaced by U+FFFD.
 */
#include "platform/portable-update-failed-install.h"

#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

const std::string digest(64, 'a');

struct RecordCase {
    std::string name;
    std::string text;
    std::optional<FailedInstall> read;
};
void PrintTo(const RecordCase& c, std::ostream* out) { *out << c.name; }

FailedInstall failed(std::vector<std::string> entries = {}, bool more = false)
{
    // The record every case expects: update 1.4.1, build 11, the all-'a' digest, plus the given
    // names and whether more existed.
    return FailedInstall {"1.4.1", "11", digest, std::move(entries), more};
}

class FailedInstallRecord : public testing::TestWithParam<RecordCase> { };

TEST_P(FailedInstallRecord, ReadsTheUpdateAndTheReasonItKnows)
{
    EXPECT_EQ(parseFailedInstallRecord(GetParam().text), GetParam().read);
}

const std::string head = "1.4.1\n11\n" + digest + "\n";

INSTANTIATE_TEST_SUITE_P(Cases, FailedInstallRecord,
    testing::Values(
        RecordCase {"the three lines of earlier versions", head, failed()},
        RecordCase {"the names of what was in the way", head + "foreign-entries\n.directory\nnotes.txt\n",
            failed({".directory", "notes.txt"})},
        RecordCase {"and more", head + "foreign-entries-and-more\na\nb/\nc\n", failed({"a", "b/", "c"}, true)},
        RecordCase {"a name changed since it was written is shown harmless", head + "foreign-entries\n\x1b[2Jx\n",
            failed({"\uFFFD[2Jx"})},
        RecordCase {"a reason of another kind", head + "disk-full\nnotes.txt\n", failed()},
        RecordCase {"the reason without names", head + "foreign-entries\n", failed()},
        RecordCase {"more names than are ever written", head + "foreign-entries\na\nb\nc\nd\n", failed()},
        RecordCase {"two lines", "1.4.1\n11\n", std::nullopt},
        RecordCase {"the third line cut short", "1.4.1\n11\n" + digest, std::nullopt},
        RecordCase {"empty", "", std::nullopt}),
    test::NamedByContent());

TEST(FailedInstallRecord, WrittenItReadsBackWithItsNamesAsTheyAreShown)
{
    const auto written = failed({"notes\n.txt", ".directory", "cache/", "ignored"}, true);
    // Four names are written with more set. Only the first three come back, and the line feed
    // inside the first comes back as U+FFFD, so one name cannot spill into two lines.
    EXPECT_EQ(parseFailedInstallRecord(failedInstallRecordText(written)),
        failed({"notes\uFFFD.txt", ".directory", "cache/"}, true));
    // With no names, nothing but the three head lines is written: no reason line.
    EXPECT_EQ(failedInstallRecordText(failed()), head);
}

} // namespace
} // namespace pellowmar
