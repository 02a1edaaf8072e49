// The content store is one process's at a time, and a process that ended
// leaves it free however it ended.
#include "content-store/content-store-lock.h"
#include "content/product-error.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace pellowmar {
namespace {

// Another process that takes the store's lock, holds it until told to go,
// and then dies without releasing anything itself.
class OtherProcess {
public:
    explicit OtherProcess(const SharedStore& store)
    {
        int locked[2];
        if (::pipe(locked) != 0 || ::pipe(release_) != 0)
            throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            char ready = '0';
            try {
                new ContentStoreLock(store); // never released by the program
                ready = '1';
            } catch (...) {
            }
            (void)!::write(locked[1], &ready, 1);
            char go = 0;
            (void)!::read(release_[0], &go, 1);
            _exit(0);
        }
        char ready = 0;
        holds_ = ::read(locked[0], &ready, 1) == 1 && ready == '1';
        ::close(locked[0]);
        ::close(locked[1]);
    }
    ~OtherProcess() { end(); }

    bool holds() const { return holds_; }
    void end()
    {
        if (pid_ <= 0)
            return;
        (void)!::write(release_[1], "x", 1);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        ::close(release_[0]);
        ::close(release_[1]);
    }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool holds_ = false;
};

TEST(ContentStoreLock, AStoreAnotherProcessHoldsIsRefusedUntilThatProcessEnds)
{
    test::TempDir container;
    const SharedStore store(container / "group");
    OtherProcess other(store);
    ASSERT_TRUE(other.holds());
    EXPECT_THROW(ContentStoreLock {store}, ContentStoreInUse);
    other.end();
    EXPECT_NO_THROW(ContentStoreLock {store});
}

TEST(ContentStoreLock, IsHeldUntilItsObjectGoes)
{
    test::TempDir container;
    const SharedStore store(container.path());
    {
        const ContentStoreLock held(store);
        EXPECT_THROW(ContentStoreLock {store}, ContentStoreInUse);
    }
    EXPECT_NO_THROW(ContentStoreLock {store});
}

TEST(ContentStoreLock, AStoreThatCannotHoldALockIsUnavailable)
{
    test::TempDir container;
    const SharedStore store(container.write("file", "x"));
    EXPECT_THROW(ContentStoreLock {store}, ProductError);
}

} // namespace
} // namespace pellowmar
