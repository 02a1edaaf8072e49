// Programs the app starts and leaves to run on their own.
#include "platform/detached-process.h"

#include "base/file.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace pellowmar {
namespace {

// This process's children that ended and were not reaped.
int unreapedChildren()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        long parent = 0;
        // The name is in parentheses and has no spaces for the programs here.
        if (stat >> pid >> name >> state >> parent && parent == ::getpid() && state == "Z")
            ++count;
    }
    return count;
}

TEST(DetachedProcess, runsTheProgramWithItsArgumentsAsGivenAndReapsIt)
{
    test::TempDir folder;
    const auto out = folder / "out";
    const auto done = folder / "done";
    ASSERT_TRUE(startDetachedProcess(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$2\" && : > \"$3\""), QStringLiteral("sh"),
            QStringLiteral("a b; $HOME"), QString::fromStdString(out.string()),
            QString::fromStdString(done.string())}));
    ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(done); }));
    EXPECT_EQ(readFile(out), "a b; $HOME");
    EXPECT_TRUE(test::eventually([] { return unreapedChildren() == 0; }));
}

TEST(DetachedProcess, aMissingProgramIsNotStarted)
{
    EXPECT_FALSE(startDetachedProcess(QStringLiteral("pellowmar-no-such-program"), {}));
    EXPECT_EQ(unreapedChildren(), 0);
}

} // namespace
} // namespace pellowmar
