// The command line's request to the running host: what it reports when the
// host answers, ends the connection without an answer, keeps silent, or
// answers a change only after the command said that it waits. A change the
// host took and did not answer is never reported as refused: whether it was
// made is unknown.
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/raw-connection.h"
#include "widget-host/host-request.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pellowmar {
namespace {

enum class Then { answer, endTheConnection, keepSilent, answerOnceToldBusy };

// A host on a thread of its own that takes one request line and then does
// what its case says; silent, it keeps the connection until it is destroyed.
class ScriptedHost {
public:
    ScriptedHost(const std::string& path, Then then)
    {
        const sockaddr_un address = test::socketAddress(path);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(listener_, 4) != 0)
            ADD_FAILURE() << "cannot listen at " << path;
        thread_ = std::thread([this, then] { serve(then); });
    }
    ~ScriptedHost()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
        ::close(listener_);
    }
    ScriptedHost(const ScriptedHost&) = delete;
    ScriptedHost& operator=(const ScriptedHost&) = delete;

    void toldBusy()
    {
        {
            std::lock_guard lock(mutex_);
            told_ = true;
        }
        changed_.notify_all();
    }
    // The request line, once the host has read it: a command that gave up
    // waiting may have gone before.
    std::string request()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return read_; });
        return request_;
    }

private:
    void serve(Then then)
    {
        const int peer = ::accept(listener_, nullptr, nullptr);
        if (peer < 0) {
            std::lock_guard lock(mutex_);
            read_ = true;
            changed_.notify_all();
            return;
        }
        std::string line;
        for (char byte = 0; ::read(peer, &byte, 1) == 1 && byte != '\n';)
            line += byte;
        std::unique_lock lock(mutex_);
        request_ = line;
        read_ = true;
        changed_.notify_all();
        if (then == Then::keepSilent)
            changed_.wait(lock, [&] { return ending_; });
        if (then == Then::answerOnceToldBusy)
            changed_.wait(lock, [&] { return ending_ || told_; });
        if (then != Then::endTheConnection && then != Then::keepSilent) {
            const std::string answer = "{\"ok\":true}\n";
            ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(peer);
    }

    int listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    bool told_ = false;
    bool read_ = false;
    std::string request_;
    std::thread thread_;
};

struct RequestCase {
    const char* name;
    Then then;
    bool change;
    HostReply::Outcome outcome;
    int busyNotices;
    const char* failure; // a part of it; empty when answered
};

void PrintTo(const RequestCase& request, std::ostream* out)
{
    *out << request.name;
}

class HostRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(HostRequest, SaysWhatBecameOfIt)
{
    const RequestCase& asked = GetParam();
    test::TempDir dir;
    const std::string path = (dir / "host.sock").string();
    ScriptedHost host(path, asked.then);
    // Short waits where the host keeps silent until the command gives up or
    // says it waits; elsewhere the limits only bound a broken run.
    const bool silent = asked.then == Then::keepSilent;
    const bool waitsToBeTold = silent || asked.then == Then::answerOnceToldBusy;
    const HostPatience patience {std::chrono::seconds(60),
        waitsToBeTold ? std::chrono::milliseconds(50) : std::chrono::milliseconds(60'000),
        silent ? std::chrono::milliseconds(300) : std::chrono::milliseconds(120'000)};
    int busy = 0;
    const HostReply reply = askHost(QString::fromStdString(path), {{"request", "add"}, {"kind", "PellowmarGallerySlot1"}},
        asked.change, patience, [&] {
            ++busy;
            host.toldBusy();
        });
    EXPECT_EQ(reply.outcome, asked.outcome);
    EXPECT_EQ(busy, asked.busyNotices);
    EXPECT_TRUE(reply.failure.contains(QString::fromUtf8(asked.failure))) << reply.failure.toStdString();
    if (asked.outcome == HostReply::Outcome::answered) {
        EXPECT_EQ(reply.reply, (QJsonObject {{"ok", true}}));
    }
    EXPECT_EQ(host.request(), R"({"kind":"PellowmarGallerySlot1","request":"add"})");
}

using Outcome = HostReply::Outcome;

INSTANTIATE_TEST_SUITE_P(Hosts, HostRequest,
    ::testing::Values(RequestCase {"listAnswered", Then::answer, false, Outcome::answered, 0, ""},
        RequestCase {"changeAnswered", Then::answer, true, Outcome::answered, 0, ""},
        RequestCase {"changeAnsweredAfterTheCommandSaidItWaits", Then::answerOnceToldBusy, true, Outcome::answered, 1, ""},
        RequestCase {"listWithoutAnswer", Then::endTheConnection, false, Outcome::noAnswer, 0,
            "the widget host did not answer"},
        RequestCase {"changeWithoutAnswer", Then::endTheConnection, true, Outcome::noAnswer, 0,
            "ended the connection without an answer; it may still carry out the request"},
        RequestCase {"listToASilentHost", Then::keepSilent, false, Outcome::noAnswer, 0, "the widget host did not answer"},
        RequestCase {"changeToASilentHost", Then::keepSilent, true, Outcome::noAnswer, 1,
            "; it may still carry out the request: pellowmar-widget-host list shows the widgets it keeps"}),
    test::NamedByContent());

TEST(HostRequestWithoutAHost, SaysThatNoneRuns)
{
    test::TempDir dir;
    const HostReply reply = askHost(QString::fromStdString((dir / "host.sock").string()), {{"request", "add"}}, true);
    EXPECT_EQ(reply.outcome, HostReply::Outcome::noHost);
    EXPECT_TRUE(reply.failure.contains("Start one first")) << reply.failure.toStdString();
}

} // namespace
} // namespace pellowmar
