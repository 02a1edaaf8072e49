// A sync ended by SIGKILL at any instant, or by a disk that fills up, never
// leaves the user without a live version that loads.
#include "base/file.h"
#include "content-store/content-library.h"
#include "content/content-catalog-loading.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/hang-bound.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string v1 = "0123abcd";
const std::string v2 = "4567abcd";

// What the child was given and how it ended.
struct ChildRun {
    int status = 0;
    std::chrono::steady_clock::duration took {};
    // It did not end by itself within the bound it was given, and was killed.
    bool hung = false;
};

class SyncInterruption : public testing::Test {
protected:
    test::TempDir published;
    test::FakeContentService service {published.path()};
    test::TempDir baseline;
    // How long a child that is not killed may take: many times the plain
    // sync below, which does in this process what a child does in its own.
    std::chrono::milliseconds childBound {};

    // v1 live with alpha complete, as a first download leaves it.
    SyncInterruption()
    {
        test::coreApplication();
        test::publishContentVersion(published.path(), test::versionFiles(), v1);
        ContentLibrary library(SharedStore(baseline.path()), ContentRemote(service.endpoint(), test::testContentKey()));
        childBound = test::hangBound(
            test::timeOf([&library] { test::runTask(library.sync(std::string("alpha"), false, {}, {})); }));
    }

    void copyBaselineTo(const fs::path& container) const
    {
        fs::copy(baseline.path(), container, fs::copy_options::recursive);
    }

    // Starts the child; `fileLimit` bytes, when given, is the largest file it
    // may write (beyond it, writes fail as on a full disk). Kills it after
    // `killAfter` when given; has it quit after `quitAfter` when given. A
    // child that is not killed must end within `childBound`, else it is
    // killed then and taken for hung.
    ChildRun runChild(const fs::path& container, const std::string& preferred,
        std::optional<std::chrono::microseconds> killAfter, std::optional<rlim_t> fileLimit = std::nullopt,
        std::optional<std::chrono::milliseconds> quitAfter = std::nullopt) const
    {
        const std::string quit = quitAfter ? std::to_string(quitAfter->count()) : std::string();
        const std::string endpoint = service.endpoint();
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            if (fileLimit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit {*fileLimit, *fileLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::execl(PELLOWMAR_SYNC_CHILD, PELLOWMAR_SYNC_CHILD, container.c_str(), endpoint.c_str(), preferred.c_str(),
                quitAfter ? quit.c_str() : static_cast<char*>(nullptr), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ChildRun run;
        if (killAfter) {
            std::this_thread::sleep_for(*killAfter);
            ::kill(child, SIGKILL);
        } else {
            // Asked every few milliseconds: a child ending by itself is
            // never waited for long.
            for (;;) {
                const pid_t ended = ::waitpid(child, &run.status, WNOHANG);
                if (ended == child || (ended < 0 && errno != EINTR)) {
                    run.took = std::chrono::steady_clock::now() - start;
                    return run;
                }
                if (std::chrono::steady_clock::now() - start > childBound) {
                    run.hung = true;
                    ::kill(child, SIGKILL);
                    break;
                }
                std::this_thread::sleep_for(5ms);
            }
        }
        while (::waitpid(child, &run.status, 0) < 0 && errno == EINTR) { }
        run.took = std::chrono::steady_clock::now() - start;
        return run;
    }

    // What the next launch finds: a live version that loads, holding alpha
    // completely and every file its catalog requires.
    static void expectPlayableLiveVersion(const fs::path& container, const std::string& context)
    {
        ContentLibrary library {SharedStore(container)};
        const auto live = library.launchHousekeeping();
        ASSERT_TRUE(live) << context;
        EXPECT_NO_THROW(loadContentCatalog(live->folder / "catalog.json", false)) << context;
        EXPECT_TRUE(library.isComplete(live->folder)) << context;
        bool alphaComplete = false;
        for (const Performer& performer : playablePerformers(live->folder))
            alphaComplete = alphaComplete || (performer.id == "alpha" && library.hasCompleteFiles(performer, live->folder));
        EXPECT_TRUE(alphaComplete) << context;
        std::error_code error;
        EXPECT_TRUE(!fs::exists(library.stagingParent(), error) || fs::is_empty(library.stagingParent())) << context;
    }
};

TEST_F(SyncInterruption, AKillAtAnyInstantLeavesALiveVersionThatLoads)
{
    // Odd runs stage a new version, even ones complete the live version in
    // place with another performer. A plain run of each, to its end, gives
    // the span its kills are spread over, whatever the machine's pace.
    test::publishContentVersion(published.path(), test::versionFiles({.pictureVariant = "2"}), v2);
    test::TempDir sameVersion;
    test::publishContentVersion(sameVersion.path(), test::versionFiles(), v1);
    service.setObjectDelay(10ms);
    const auto root = [&](bool newVersion) { return newVersion ? published.path() : sameVersion.path(); };
    const auto preferred = [](bool newVersion) { return newVersion ? "alpha" : "beta"; };
    std::map<bool, std::uniform_int_distribution<long>> instant;
    for (const bool newVersion : {true, false}) {
        test::TempDir container;
        copyBaselineTo(container / "c");
        service.setRoot(root(newVersion));
        const ChildRun whole = runChild(container / "c", preferred(newVersion), std::nullopt);
        ASSERT_FALSE(whole.hung) << "the plain run took more than " << childBound.count() << " ms";
        ASSERT_TRUE(WIFEXITED(whole.status) && WEXITSTATUS(whole.status) == 0);
        instant.emplace(newVersion,
            std::uniform_int_distribution<long>(
                0, std::chrono::duration_cast<std::chrono::microseconds>(whole.took).count()));
    }

    std::mt19937 random(20240229);
    for (int run = 0; run < 30; ++run) {
        const bool newVersion = run % 2 == 1;
        service.setRoot(root(newVersion));
        test::TempDir container;
        copyBaselineTo(container / "c");
        const auto killAfter = std::chrono::microseconds(instant.at(newVersion)(random));
        runChild(container / "c", preferred(newVersion), killAfter);
        expectPlayableLiveVersion(container / "c",
            "run " + std::to_string(run) + ", killed after " + std::to_string(killAfter.count()) + " us");
    }
}

TEST_F(SyncInterruption, QuittingDuringTheTransfersEndsTheProcessCleanly)
{
    // The answers are held past the quit, so transfers are in flight then.
    test::publishContentVersion(published.path(), test::versionFiles({.pictureVariant = "2"}), v2);
    service.setObjectDelay(300ms);
    for (int run = 0; run < 3; ++run) {
        test::TempDir container;
        copyBaselineTo(container / "c");
        const ChildRun quit = runChild(container / "c", "alpha", std::nullopt, std::nullopt, 150ms);
        ASSERT_FALSE(quit.hung) << "run " << run << " did not end within " << childBound.count() << " ms";
        ASSERT_TRUE(WIFEXITED(quit.status)) << "run " << run << " ended by signal " << WTERMSIG(quit.status);
        EXPECT_EQ(WEXITSTATUS(quit.status), 0) << "run " << run;
        // The transfers were cancelled and awaited, and the sync removed its
        // staging folder, before the process ended.
        const fs::path stagingParent = ContentLibrary(SharedStore(container / "c")).stagingParent();
        std::error_code error;
        EXPECT_TRUE(!fs::exists(stagingParent, error) || fs::is_empty(stagingParent)) << "run " << run;
        expectPlayableLiveVersion(container / "c", "run " + std::to_string(run) + ", quit during the transfers");
    }
}

TEST_F(SyncInterruption, AFullDiskFailsCleanly)
{
    // Every sprite sheet is larger than the child may write.
    test::publishContentVersion(published.path(), test::versionFiles({.pictureVariant = "2"}), v2);
    test::TempDir container;
    copyBaselineTo(container / "c");
    const auto before = ContentLibrary(SharedStore(container / "c")).readPointer("current.json");
    const ChildRun run = runChild(container / "c", "alpha", std::nullopt, 16 * 1024);
    ASSERT_FALSE(run.hung) << "it did not end within " << childBound.count() << " ms";
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
    ContentLibrary library {SharedStore(container / "c")};
    EXPECT_EQ(library.readPointer("current.json"), before);
    EXPECT_FALSE(library.readPointer("staged.json"));
    EXPECT_FALSE(fs::exists(library.storeFolder() / v2));
    expectPlayableLiveVersion(container / "c", "after a full disk");
}

} // namespace
} // namespace pellowmar
