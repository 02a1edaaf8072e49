// One app per user: the lock, the channel a later start hands its links over,
// and what a later start does when the running app does not take them.
#include "app/second-start.h"
#include "app/single-instance.h"
#include "tests/app/scripted-instance.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalSocket>

#include <future>

#include <sys/wait.h>
#include <unistd.h>

namespace pellowmar {
namespace {

using Claim = SingleInstance::Claim;
using Answer = test::ScriptedInstance::Answer;

// Each test gets its own temporary folder as the runtime folder, so every SingleInstance built on
// path() in one test shares the same lock file and socket there.
class SingleInstanceTest : public testing::Test {
protected:
    SingleInstanceTest() { test::coreApplication(); }

    QString path() const { return QString::fromStdString(folder.path().string()); }

    test::TempDir folder;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinksToTheFirst)
{
    SingleInstance first(path());
    // The first claim in an empty folder becomes primary; the second instance on the same folder
    // then finds it heldElsewhere.
    ASSERT_EQ(first.becomePrimary(), Claim::primary);
    QStringList received;
    QObject::connect(&first, &SingleInstance::received, [&received](const QStringList& messages) { received += messages; });

    SingleInstance second(path());
    EXPECT_EQ(second.becomePrimary(), Claim::heldElsewhere);
    const QStringList links {"pellowmar://slot/3", "pellowmar://account/return?performer=mira"};
    // The hand-over blocks until the first instance answers, which needs this
    // thread's event loop.
    auto handedOver = std::async(std::launch::async, [&second, links] {
        // The shell's report drops its lines, no alert is given, and each attempt may wait up to
        // 3000 ms.
        return handOverToRunningInstance(second, links, UILanguage::en, {[](const std::string&) {}, {}, 3000});
    });
    // Polling the future with a zero wait keeps this thread in runUntil, whose event loop lets the
    // first instance accept and answer; a blocking get() here would stall the hand-over until its
    // timeout.
    ASSERT_TRUE(test::runUntil([&handedOver] {
        return handedOver.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(handedOver.get(), 0);
    // The status can arrive before the received signal is handled, so the loop runs until the
    // links show up.
    test::runUntil([&received] { return !received.isEmpty(); });
    EXPECT_EQ(received, links);
}

TEST_F(SingleInstanceTest, TheLockOfAnEndedInstanceIsTakenOver)
{
    {
        // Leaving this scope destroys the instance and frees its lock for the next claim.
        SingleInstance ended(path());
        ASSERT_EQ(ended.becomePrimary(), Claim::primary);
    }
    SingleInstance next(path());
    EXPECT_EQ(next.becomePrimary(), Claim::primary);
}

TEST_F(SingleInstanceTest, TheLockOfAProcessThatDiedIsTakenOver)
{
    // The child takes the lock and leaves by _exit, which runs no destructors, so the lock file
    // stays behind naming a process that no longer exists.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Dies holding the lock: nothing of it is released by the program.
        QLockFile lock(SingleInstance(path()).lockPath());
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // This proves the file really is left behind, so the next claim must take over a stale lock
    // rather than find none.
    ASSERT_TRUE(std::filesystem::exists(folder / "pellowmar-app.lock"));

    SingleInstance next(path());
    EXPECT_EQ(next.becomePrimary(), Claim::primary);
}

TEST_F(SingleInstanceTest, NoPlaceForTheLockIsNotMistakenForAnotherInstance)
{
    // The runtime folder is a file.
    const auto file = folder.write("not-a-folder", "x");
    // A file in place of the folder means no lock can be made there; unavailable keeps this apart
    // from heldElsewhere, which would send the start to hand over to nobody.
    SingleInstance instance(QString::fromStdString(file.string()));
    EXPECT_EQ(instance.becomePrimary(), Claim::unavailable);
}

// A FIFO or a folder where the lock belongs is no lock that can be made, and
// taking it neither waits on it nor takes it for another instance's.
TEST_F(SingleInstanceTest, ALockThatIsNotARegularFileIsNoLockAndIsNotWaitedOn)
{
    {
        // Opening a FIFO for reading blocks until a writer comes, so the trap records whether the
        // claim opened it at all.
        const test::FifoTrap fifo(folder / "pellowmar-app.lock");
        SingleInstance instance(path());
        EXPECT_EQ(instance.becomePrimary(), Claim::unavailable);
        EXPECT_FALSE(fifo.heldAReader());
        EXPECT_TRUE(std::filesystem::is_fifo(fifo.path()));
        // Removing the FIFO frees the path for the folder case below.
        std::filesystem::remove(fifo.path());
    }
    std::filesystem::create_directory(folder / "pellowmar-app.lock");
    SingleInstance instance(path());
    EXPECT_EQ(instance.becomePrimary(), Claim::unavailable);
}

// A peer that connects and writes `bytes`; whether the instance has closed it
// after `within`.
bool closedByTheInstance(const QString& socketPath, const QByteArray& bytes, std::chrono::milliseconds within)
{
    // Gives false when no connection is made within 1000 ms; otherwise the event loop runs until
    // the peer is disconnected or `within` runs out.
    QLocalSocket peer;
    peer.connectToServer(socketPath);
    if (!peer.waitForConnected(1000))
        return false;
    peer.write(bytes);
    peer.flush();
    test::runUntil([&peer] { return peer.state() == QLocalSocket::UnconnectedState; }, within);
    // No readable line means the instance closed the peer without writing an answer.
    return peer.state() == QLocalSocket::UnconnectedState && !peer.canReadLine();
}

TEST_F(SingleInstanceTest, APeerThatNeverFinishesItsMessageIsClosedWithinAFewSeconds)
{
    SingleInstance running(path());
    ASSERT_EQ(running.becomePrimary(), Claim::primary);
    bool received = false;
    QObject::connect(&running, &SingleInstance::received, [&received] { received = true; });
    QElapsedTimer clock;
    clock.start();
    // The message lacks its closing empty line, so it never completes; the 2000 ms beyond the
    // deadline leave room for the close to arrive.
    EXPECT_TRUE(closedByTheInstance(running.socketPath(), "pellowmar://slot/1\n",
        std::chrono::milliseconds(SingleInstance::peerDeadlineMs + 2000)));
    // Not at once: a peer on a busy machine has time to finish (the timer
    // may fire a little early).
    EXPECT_GE(clock.elapsed(), SingleInstance::peerDeadlineMs * 9 / 10);
    EXPECT_FALSE(received);
}

TEST_F(SingleInstanceTest, APeerThatSendsMoreThanAMessageMayHoldIsClosed)
{
    SingleInstance running(path());
    ASSERT_EQ(running.becomePrimary(), Claim::primary);
    bool received = false;
    QObject::connect(&running, &SingleInstance::received, [&received] { received = true; });
    // The 19-byte prefix plus the two line breaks put this flood 21 bytes over maxMessageBytes.
    const QByteArray flood = "pellowmar://slot/1?" + QByteArray(SingleInstance::maxMessageBytes, 'a') + "\n\n";
    EXPECT_TRUE(closedByTheInstance(running.socketPath(), flood, std::chrono::seconds(2)));
    EXPECT_FALSE(received);
}

// links go in; bytes is the message expected on the wire, and refused the links left out of it.
struct MessageCase {
    const char* name;
    QStringList links;
    QByteArray bytes;
    QStringList refused;
};

// gtest names each case by its name instead of dumping its fields.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class HandOverMessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(HandOverMessageTest, CarriesWholeLinksOnly)
{
    const HandOverMessage message = handOverMessage(GetParam().links);
    EXPECT_EQ(message.bytes, GetParam().bytes);
    EXPECT_EQ(message.refused, GetParam().refused);
    // Whatever the links, a message never exceeds what the running instance accepts.
    EXPECT_LE(message.bytes.size(), SingleInstance::maxMessageBytes);
}

// A link whose line and the message's closing empty line take exactly all the
// room there is.
const QString longest = "pellowmar://slot/1?" + QString(SingleInstance::maxMessageBytes - 21, u'a');
// longest has maxMessageBytes minus 2 characters, so with its line break and the closing empty
// line it fills the message exactly; this one is a single byte over.
const QString tooLong = longest + u'a';

INSTANTIATE_TEST_SUITE_P(Cases, HandOverMessageTest,
    testing::Values(MessageCase {"no links ask to show the window", {}, "show\n\n", {}},
        MessageCase {"links one a line", {"pellowmar://slot/1", "pellowmar://slot/2"},
            "pellowmar://slot/1\npellowmar://slot/2\n\n", {}},
        MessageCase {"a line break refuses the link", {"pellowmar://slot/1\npellowmar://slot/2", "pellowmar://slot/3"},
            "pellowmar://slot/3\n\n", {"pellowmar://slot/1\npellowmar://slot/2"}},
        MessageCase {"the longest link fits", {longest}, longest.toUtf8() + "\n\n", {}},
        MessageCase {"one byte more is refused, not cut", {tooLong}, "", {tooLong}},
        MessageCase {"a link that no longer fits after another is refused", {"pellowmar://slot/1", longest},
            "pellowmar://slot/1\n\n", {longest}}),
    test::NamedByContent());

// A later start against an instance that answers as scripted.
class SecondStartTest : public SingleInstanceTest {
protected:
    SecondStartTest()
    {
        // The shell's output goes into these vectors, and each alert is kept as
        // message|informative|button for exact comparison.
        shell.report = [this](const std::string& line) { reports.push_back(line); };
        shell.alert = [this](const std::string& message, const std::string& informative, const std::string& button) {
            alerts.push_back(message + "|" + informative + "|" + button);
        };
        // A short attempt timeout keeps the silent cases under a second or two.
        shell.attemptTimeoutMs = 400;
    }

    // The scripted instance listens on the later instance's socket and answers its connections in
    // the order of `answers`; connections and messages are read after the hand-over has returned.
    int start(std::vector<Answer> answers, const QStringList& links)
    {
        SingleInstance later(path());
        test::ScriptedInstance running(later.socketPath(), std::move(answers));
        const int status = handOverToRunningInstance(later, links, UILanguage::en, shell);
        connections = running.connections();
        messages = running.messages();
        return status;
    }

    SecondStartShell shell;
    std::vector<std::string> reports;
    std::vector<std::string> alerts;
    int connections = 0;
    std::vector<QByteArray> messages;
};

TEST_F(SecondStartTest, AnAcknowledgedHandOverEndsWithStatusZero)
{
    EXPECT_EQ(start({Answer::ok}, {"pellowmar://slot/4"}), 0);
    EXPECT_EQ(connections, 1);
    EXPECT_EQ(messages, std::vector<QByteArray> {"pellowmar://slot/4\n\n"});
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SecondStartTest, AHandOverThatFailsOnceIsTriedAgain)
{
    // The dropped first connection is retried, and the second one's acknowledgement ends the start
    // with status 0 and no alert.
    EXPECT_EQ(start({Answer::drop, Answer::ok}, {}), 0);
    EXPECT_EQ(connections, 2);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SecondStartTest, AnInstanceThatNeverTakesTheMessageEndsTheStartWithAMessage)
{
    const std::string said = "pellowmar is already running but isn't responding. Quit the running pellowmar, then open it again.";
    // Dropping and never answering must end alike: exactly two tries, one report and one alert.
    for (const Answer answer : {Answer::drop, Answer::silence}) {
        reports.clear();
        alerts.clear();
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(start({answer}, {"pellowmar://slot/4"}), 1);
        EXPECT_EQ(connections, 2) << "tried once more, then no more";
        EXPECT_EQ(reports, std::vector<std::string> {said});
        EXPECT_EQ(alerts, std::vector<std::string> {"pellowmar can't open right now|" + said + "|Quit"});
        // With 400 ms per attempt the bound is 2 × 400 + 1000 = 1800 ms, so a third try or a
        // longer wait fails it.
        EXPECT_LT(clock.elapsed(), 2 * shell.attemptTimeoutMs + 1000);
    }
}

TEST_F(SecondStartTest, ALinkTooLongIsRefusedWhileTheRestGoesOver)
{
    // Status 1 reports the refusal even though the other link was acknowledged.
    EXPECT_EQ(start({Answer::ok}, {tooLong, "pellowmar://slot/2"}), 1);
    EXPECT_EQ(messages, std::vector<QByteArray> {"pellowmar://slot/2\n\n"});
    EXPECT_EQ(reports, std::vector<std::string> {"The link is invalid or too long, so pellowmar didn't open it."});
    EXPECT_TRUE(alerts.empty());

    reports.clear();
    EXPECT_EQ(start({Answer::ok}, {tooLong}), 1);
    // With every link refused, no connection is made at all.
    EXPECT_EQ(connections, 0) << "nothing left to hand over";
    EXPECT_EQ(reports.size(), 1U);
}

TEST_F(SecondStartTest, NoLockSaysSoAndEnds)
{
    // Without a lock the start says so both in its report, naming the lock file, and in one alert,
    // then ends with status 1.
    EXPECT_EQ(refuseWithoutInstanceLock(UILanguage::en, shell), 1);
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NE(reports[0].find("lock file"), std::string::npos);
    EXPECT_EQ(alerts.size(), 1U);
}

} // namespace
} // namespace pellowmar
