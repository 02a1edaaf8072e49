/*
 * Exercises ContentLibrary::fetchObjects, which brings a list of manifest entries into a staging
 * folder. It holds at most ContentLibrary::maxTransfers object requests open at a time against the
 * fixture's fake content service. Each test publishes a version through publishFiles, shapes the
 * service's answers with delays, held answers or faults, then runs the group through fetchAll,
 * which records every progress fraction in reports. The checks look at what reached staging, how
 * many object requests the service saw, and the reports. Tests of failure, cancellation and
 * teardown snapshot the staging count, wait and drain events, then require it unchanged, so no
 * transfer may keep writing after the group has ended.
 */
#include "base/file.h"
#include "content-store/content-error.h"
#include "tests/content-store/content-service-fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::FakeContentService;
using test::runTask;
using namespace std::chrono_literals;

// A version of `count` files of 1 to `count` kilobytes.
class FetchGroup : public test::ContentServiceFixture, public testing::Test {
protected:
    test::TempDir scratch;
    // A path inside scratch that nothing here creates; stagedFiles counts 0 until a fetch makes
    // the folder.
    fs::path staging = scratch / "staging";
    std::vector<double> reports;

    // File fi holds i KiB of the letter 'a' + i, so every file has its own bytes and digest; nine
    // files list 1 + 2 + ... + 9 = 45 KiB, twelve list 78 KiB.
    std::vector<ContentManifest::File> publishFiles(int count)
    {
        std::map<std::string, std::string> files;
        for (int i = 1; i <= count; ++i)
            files.emplace("f" + std::to_string(i), std::string(std::size_t(i) * 1024, char('a' + i)));
        return publish(files).files;
    }

    // Fetches for version "0123abcd" with 0 and `total` as the progress arguments; the fractions
    // are measured against `total`, and `local` maps a digest to an installed file that can take
    // the place of a download.
    QCoro::Task<> fetchAll(std::vector<ContentManifest::File> entries, double total,
        ContentLibrary::LocalFileIndex local = {}, CancellationToken token = {})
    {
        return library.fetchObjects(std::move(entries), "0123abcd", staging, std::move(local), 0, total,
            [this](double fraction) { reports.push_back(fraction); }, std::move(token));
    }

    std::size_t stagedFiles() const
    {
        // The error_code overload answers false instead of throwing, so a fetch that never created
        // the folder reads as nothing staged.
        std::error_code error;
        if (!fs::exists(staging, error))
            return 0;
        return std::size_t(std::distance(fs::directory_iterator(staging), fs::directory_iterator()));
    }
};

TEST_F(FetchGroup, NeverMoreThanFourTransfersAndProgressInManifestBytesUpToOne)
{
    const auto entries = publishFiles(9);
    // With answers held until maxTransfers requests are open together, the equality below proves
    // the limit is both reached and never passed, whatever the machine's speed.
    service.holdObjectsUntilConcurrent(ContentLibrary::maxTransfers);
    service.setObjectDelay(40ms);
    std::int64_t bytes = 0;
    for (const auto& entry : entries)
        bytes += entry.size;
    // A total smaller than what is counted still ends at 1.
    runTask(fetchAll(entries, double(bytes) / 2));
    EXPECT_EQ(service.maxConcurrentObjects(), ContentLibrary::maxTransfers);
    EXPECT_EQ(stagedFiles(), entries.size());
    // One report per entry, never decreasing; a front below 1.0 shows the fractions grow with the
    // bytes rather than starting at the clamped end.
    ASSERT_EQ(reports.size(), entries.size());
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_LT(reports.front(), 1.0);
}

TEST_F(FetchGroup, AnEmptyListEndsAtOnceWithoutAReport)
{
    // Nothing to fetch: the task completes without calling the callback even though the total is
    // 1.
    runTask(fetchAll({}, 1));
    EXPECT_TRUE(reports.empty());
}

TEST_F(FetchGroup, AnEntryWithALocalCopyIsNotDownloaded)
{
    const auto entries = publishFiles(3);
    // 2048 copies of 'c', which is 'a' + 2: exactly f2's published bytes, so the copy verifies
    // against entries[1]'s digest.
    const fs::path local = scratch.write("installed/f2", std::string(2048, 'c'));
    // 6 KiB is 1 + 2 + 3 KiB, the whole list.
    runTask(fetchAll(entries, 6 * 1024, {{entries[1].sha256, local}}));
    // Only f1 and f3 are requested, yet all three reach staging, f2 from its local copy.
    EXPECT_EQ(service.requestCount("v1/objects/"), 2);
    EXPECT_EQ(stagedFiles(), 3u);
}

TEST_F(FetchGroup, TheFirstFailureCancelsAndAwaitsTheOthers)
{
    const auto entries = publishFiles(8);
    // The first answer fails while three slow ones are still under way.
    service.inject(FakeContentService::Fault::answer(500, {}, "v1/objects/" + entries[0].sha256));
    // always() delays every object answer by 100 ms, so the siblings are still open when the 500
    // arrives.
    service.inject(FakeContentService::Fault::slow(100ms, "v1/objects/").always());
    try {
        runTask(fetchAll(entries, 1));
        FAIL() << "the group succeeded";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.detail(), "HTTP 500");
    }
    // A failed group reports no progress, even for entries that had finished.
    EXPECT_TRUE(reports.empty());
    const std::size_t staged = stagedFiles();
    test::drainEvents();
    // Three times the 100 ms delay: any transfer still running would have landed a file by then.
    std::this_thread::sleep_for(300ms);
    test::drainEvents();
    EXPECT_EQ(stagedFiles(), staged) << "no transfer wrote after the group ended";
    // Nothing beyond the first batch; a transfer launched after the failure would raise the count.
    EXPECT_LE(service.requestCount("v1/objects/"), 4) << "nothing started after the failure";
}

// Every file arrives just inside its own allowance; the list as a whole has
// the allowance once, plus all its bytes at the floor.
struct WholeListCase {
    const char* name;
    int files;
    // Floor handed to setTransferPace in bytes per second; every case keeps the allowance at 2 s.
    double floorBytesPerSecond;
    bool completes;
};

class FetchGroupDeadline : public FetchGroup, public testing::WithParamInterface<WholeListCase> { };

TEST_P(FetchGroupDeadline, TheWholeListKeepsThePaceOfOneTransferOfAllItsBytes)
{
    const auto entries = publishFiles(GetParam().files);
    // For twelve files the list's deadline is 2 s plus 78 KiB at the floor: about 2.02 s at 4
    // MiB/s, which three rounds of 1.2 s (3.6 s) overrun, and about 6.9 s at 16 KiB/s, which they
    // fit.
    library.setTransferPace({2.0, GetParam().floorBytesPerSecond});
    service.setObjectDelay(1200ms);
    // The 30 s bound keeps a fetch that never expires from hanging the test.
    const auto fetching = [&] { runTask(fetchAll(entries, 1), 30s); };
    if (GetParam().completes) {
        fetching();
        EXPECT_EQ(stagedFiles(), entries.size());
        return;
    }
    try {
        fetching();
        FAIL() << "the list outlived its deadline";
    } catch (const ContentError& error) {
        // Compared by detail so the failure is the library's timeout, not some other content
        // error.
        EXPECT_EQ(error.detail(), ContentError::timedOut().detail());
    }
    const std::size_t staged = stagedFiles();
    std::this_thread::sleep_for(300ms);
    test::drainEvents();
    EXPECT_EQ(stagedFiles(), staged) << "no transfer wrote after the group ended";
}

INSTANTIATE_TEST_SUITE_P(Cases, FetchGroupDeadline,
    testing::Values(
        // Three rounds of four transfers of 1.2 s against 2 s and 78 KiB at
        // 4 MiB/s.
        WholeListCase {"manyFilesEachInsideItsAllowance", 12, 4 * 1024 * 1024, false},
        WholeListCase {"oneRoundInsideTheAllowance", 4, 4 * 1024 * 1024, true},
        // 78 KiB at 16 KiB/s is almost five seconds more than the three
        // rounds need.
        WholeListCase {"theListedBytesExtendTheDeadline", 12, 16 * 1024, true}),
    [](const testing::TestParamInfo<WholeListCase>& info) { return std::string(info.param.name); });

TEST_F(FetchGroup, CancellationStopsEveryTransfer)
{
    const auto entries = publishFiles(8);
    // Every answer is held past the cancellation, so the first four are still
    // in flight when it comes, however fast the machine.
    service.setObjectDelay(1s);
    CancellationSource source;
    // Fires while the first batch still waits out its 1 s delay.
    QTimer::singleShot(150ms, [&source] { source.cancel(); });
    EXPECT_THROW(runTask(fetchAll(entries, 1, {}, source.token()), 10s), CancelledError);
    const std::size_t staged = stagedFiles();
    std::this_thread::sleep_for(300ms);
    test::drainEvents();
    EXPECT_EQ(stagedFiles(), staged);
    EXPECT_LE(service.requestCount("v1/objects/"), 4);
}

TEST_F(FetchGroup, ALibraryDestroyedDuringItsTransfersEndsThemAndNeverResumesItsCaller)
{
    const auto entries = publishFiles(8);
    service.setObjectDelay(1s);
    // A library with its own store under scratch/own, so it can be destroyed mid-fetch while the
    // fixture's library lives on.
    auto own = std::make_unique<ContentLibrary>(SharedStore(scratch / "own"),
        ContentRemote(service.endpoint(), test::testContentKey()));
    bool reported = false;
    const QCoro::Task<> fetching = own->fetchObjects(entries, "0123abcd", staging, {}, 0, 1,
        [&reported](double) { reported = true; });
    // Four object requests open, each held 1 s, so all are in flight when the library goes.
    ASSERT_TRUE(test::runUntil([this] { return service.requestCount("v1/objects/") == 4; }));

    own.reset();
    const std::size_t staged = stagedFiles();
    std::this_thread::sleep_for(300ms);
    test::drainEvents();
    // Destroying the library leaves the awaiting task neither completed nor failed, and the
    // callback is never called.
    EXPECT_FALSE(fetching.isReady()) << "the caller resumed into a library that is gone";
    EXPECT_FALSE(reported);
    EXPECT_EQ(stagedFiles(), staged) << "no transfer wrote after the library ended";
    EXPECT_EQ(service.requestCount("v1/objects/"), 4) << "nothing started after the library ended";
}

} // namespace
} // namespace pellowmar
