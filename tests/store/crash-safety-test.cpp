// A writer killed at any instant must leave a published desktop that decodes:
// either the one before the interrupted write or the one it was writing.
#include "base/file.h"
#include "store/published-desktop.h"
#include "tests/store/store-fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

using namespace pellowmar;
using test::publicationOn;
namespace fs = std::filesystem;

namespace {

class CrashSafety : public ::testing::Test, public test::StoreFixture {
};

TEST_F(CrashSafety, KilledWritersLeaveAWholePublishedDesktop)
{
    // Two publications of different sizes, so that a torn write would show.
    const PublishedDesktop small = publicationOn({ 1, 1 });
    const PublishedDesktop large = publicationOn({ 3, 3 }, std::vector<std::int64_t> { 8, 7, 6, 5, 4, 3, 2, 1, 0 });
    store.publish(small);

    const unsigned seed = std::random_device {}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMicroseconds(200, 25000);

    for (int round = 0; round < 40; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                for (unsigned i = 0;; ++i)
                    store.publish(i % 2 ? small : large);
            } catch (...) {
                ::_exit(1);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child died by our hand, not by a failed write.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

        const auto loaded = store.loadPublication();
        ASSERT_TRUE(loaded) << "round " << round;
        const PublishedDesktop& shown = loaded->publication;
        const PublishedDesktop& expected = shown.composition == small.composition ? small : large;
        EXPECT_EQ(shown.composition, expected.composition) << "round " << round;
        EXPECT_EQ(shown.widgetOrder, expected.effectiveOrder()) << "round " << round;
    }

    // Besides the desktop only the writer's unfinished temporary files may
    // remain; no reader ever opens those.
    for (const auto& entry : fs::directory_iterator(store.stateFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "desktop.json" || name.starts_with(".desktop.json.")) << name;
    }
}

} // namespace
