// Downloads from the web site against a fake site on loopback: the answers
// taken and those refused, the byte limit while a body keeps coming, the
// deadline over many periods of a clock in the test's hand and once over the
// event loop's, addresses no site may have, cookies, and a download abandoned
// while its body still arrives.
#include "tests/platform/manual-watch-clock.h"
#include "tests/support/loopback-http-server.h"
#include "tests/ui/view-fixture.h"

#include "ui/quick/site-download.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace pellowmar::test {
namespace {

using namespace std::chrono_literals;

constexpr qint64 testLimit = 1000;

struct Outcome {
    bool ended = false;
    std::optional<QByteArray> body;
};

// (A view fixture for the application the network needs.)
class SiteDownloads : public ViewFixture {
protected:
    SiteDownloads()
    {
        server.setHandler([this](const HttpRequest&) { return response; });
    }

    std::unique_ptr<SiteDownload> start(const QString& url, SiteDownload::Limits limits, WatchClock& wakeUps,
        const std::shared_ptr<Outcome>& outcome)
    {
        return std::make_unique<SiteDownload>(session, QUrl(url), limits, wakeUps,
            [outcome](std::optional<QByteArray> body) {
                EXPECT_FALSE(outcome->ended) << "ended twice";
                outcome->ended = true;
                outcome->body = std::move(body);
            });
    }
    std::unique_ptr<SiteDownload> start(SiteDownload::Limits limits, const std::shared_ptr<Outcome>& outcome)
    {
        return start(path(), limits, clock, outcome);
    }
    QString path() const { return QString::fromStdString(server.origin() + "/assets/performers/a.png"); }

    static bool endsWithin(const std::shared_ptr<Outcome>& outcome)
    {
        return QTest::qWaitFor([&] { return outcome->ended; }, 30'000);
    }

    LoopbackHttpServer server;
    HttpResponse response;
    QNetworkAccessManager session;
    ManualWatchClock clock;
};

struct Answer {
    const char* name;
    HttpResponse (*response)();
    // The body taken, or none.
    std::optional<std::size_t> taken;
};
void PrintTo(const Answer& a, std::ostream* out)
{
    *out << a.name;
}

HttpResponse bodyOf(std::size_t bytes)
{
    HttpResponse r;
    r.body = std::string(bytes, 'b');
    r.contentType = "image/png";
    return r;
}

class SiteDownloadAnswers : public SiteDownloads, public testing::WithParamInterface<Answer> { };

TEST_P(SiteDownloadAnswers, TakesOnlyA200BodyWithinTheLimit)
{
    response = GetParam().response();
    bool streamClosed = false;
    if (response.action == HttpResponse::Action::stream)
        response.streamClosed = [&streamClosed](std::int64_t) { streamClosed = true; };
    const auto outcome = std::make_shared<Outcome>();
    const auto download = start({testLimit, 30s}, outcome);
    ASSERT_TRUE(endsWithin(outcome));
    EXPECT_FALSE(download->running());
    const std::optional<std::size_t> taken = GetParam().taken;
    ASSERT_EQ(outcome->body.has_value(), taken.has_value());
    if (taken) {
        EXPECT_EQ(outcome->body->size(), qsizetype(*taken));
    }
    // A body that keeps coming is cut off by this side.
    if (response.action == HttpResponse::Action::stream) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return streamClosed; }, 30'000)) << "the stream was never closed";
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, SiteDownloadAnswers,
    testing::Values(Answer {"Sound", [] { return bodyOf(300); }, 300},
        Answer {"AtTheLimit", [] { return bodyOf(testLimit); }, testLimit},
        Answer {"EmptyBody", [] { return bodyOf(0); }, 0},
        Answer {"AByteBeyondTheLimit", [] { return bodyOf(testLimit + 1); }, std::nullopt},
        Answer {"FarBeyondTheLimit", [] { return bodyOf(4 << 20); }, std::nullopt},
        Answer {"KeepsSending", [] { return HttpResponse::endless({}); }, std::nullopt},
        Answer {"KeepsSendingAByteAtATime", [] { return HttpResponse::endless("x"); }, std::nullopt},
        Answer {"NotFound", [] { return HttpResponse::json(404, "{}"); }, std::nullopt},
        Answer {"ServerError", [] { return HttpResponse::json(500, "{}"); }, std::nullopt},
        Answer {"NotModified", [] { return HttpResponse::json(304, ""); }, std::nullopt},
        Answer {"Dropped", [] { return HttpResponse::dropped(); }, std::nullopt},
        Answer {"RedirectedToAnotherOrigin",
            [] {
                HttpResponse r = HttpResponse::json(302, "");
                r.headers["Location"] = "http://127.0.0.1:9/assets/performers/a.png";
                return r;
            },
            std::nullopt}),
    [](const testing::TestParamInfo<Answer>& info) { return std::string(info.param.name); });

// A body larger than what the network stack buffers arrives in many pieces,
// all of them taken.
TEST_F(SiteDownloads, ABodyOfManyPiecesIsTakenWhole)
{
    response = bodyOf(3 << 20);
    const auto outcome = std::make_shared<Outcome>();
    const auto download = start({qint64(4) << 20, 30s}, outcome);
    ASSERT_TRUE(endsWithin(outcome));
    ASSERT_TRUE(outcome->body);
    EXPECT_EQ(outcome->body->size(), 3 << 20);
}

TEST_F(SiteDownloads, AnAddressNoSiteMayHaveIsNeverAsked)
{
    const std::string port = std::to_string(server.port());
    for (const std::string& url : std::vector<std::string> {"http://example.com/assets/performers/a.png",
             "https://127.0.0.1:" + port + "/assets/performers/a.png", "ftp://127.0.0.1:" + port + "/a.png",
             "http://me@127.0.0.1:" + port + "/assets/performers/a.png", std::string("not a url at all")}) {
        SCOPED_TRACE(url);
        const auto outcome = std::make_shared<Outcome>();
        const auto download = start(QString::fromStdString(url), {testLimit, 30s}, clock, outcome);
        // Ended from the event loop, never inside the call that started it.
        EXPECT_FALSE(outcome->ended);
        ASSERT_TRUE(endsWithin(outcome));
        EXPECT_FALSE(outcome->body);
    }
    settle();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SiteDownloads, NoCookieIsKeptOrSent)
{
    response = bodyOf(10);
    response.headers["Set-Cookie"] = "visit=1; Path=/";
    for (int round = 0; round < 2; ++round) {
        const auto outcome = std::make_shared<Outcome>();
        const auto download = start({testLimit, 30s}, outcome);
        ASSERT_TRUE(endsWithin(outcome));
        EXPECT_TRUE(outcome->body);
    }
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_FALSE(server.requests()[1].hasHeader("cookie"));
}

// Downloads started ten seconds apart, against a site that never answers,
// each end exactly at its own deadline, one after the other: neither before
// nor later, however the time is cut.
TEST_F(SiteDownloads, AnAnswerThatNeverComesEndsAtTheDeadlineOverManyPeriods)
{
    response = HttpResponse::held();
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::unique_ptr<SiteDownload>> downloads;
    for (int started = 0; started < 3; ++started) {
        outcomes.push_back(std::make_shared<Outcome>());
        downloads.push_back(start({testLimit, 30s}, outcomes.back()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == outcomes.size(); }, 30'000));
        for (int step = 0; step < 100; ++step) {
            clock.advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    // Now 30 s after the first start.
    const auto ended = [&] {
        std::vector<bool> flags;
        for (const auto& outcome : outcomes)
            flags.push_back(outcome->ended);
        return flags;
    };
    EXPECT_EQ(ended(), (std::vector<bool> {true, false, false}));
    for (int step = 0; step < 99; ++step) {
        clock.advance(100ms);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(ended(), (std::vector<bool> {true, false, false})) << "ended before its deadline";
    clock.advance(100ms);
    settle();
    EXPECT_EQ(ended(), (std::vector<bool> {true, true, false}));
    clock.advance(10s);
    settle();
    EXPECT_EQ(ended(), (std::vector<bool> {true, true, true}));
    for (const auto& outcome : outcomes)
        EXPECT_FALSE(outcome->body);
    EXPECT_EQ(clock.armed(), 0u);
}

// The deadline bounds the whole download, not a spell without bytes: a body
// that trickles in ends there too, and the connection is closed.
TEST_F(SiteDownloads, ABodyThatTricklesEndsAtTheDeadline)
{
    bool closed = false;
    std::int64_t sent = 0;
    response = HttpResponse::endless("trickle", 20ms, [&](std::int64_t bytes) {
        closed = true;
        sent = bytes;
    });
    const auto outcome = std::make_shared<Outcome>();
    const auto download = start({qint64(1) << 20, 30s}, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 30'000));
    clock.advance(29'999ms);
    settle();
    EXPECT_FALSE(outcome->ended);
    clock.advance(1ms);
    ASSERT_TRUE(endsWithin(outcome));
    EXPECT_FALSE(outcome->body);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 30'000));
    EXPECT_GT(sent, 0);
}

TEST_F(SiteDownloads, TheDeadlineHoldsOverTheEventLoopsClock)
{
    response = HttpResponse::held();
    const auto outcome = std::make_shared<Outcome>();
    const auto download = start(path(), {testLimit, 200ms}, eventLoopWatchClock(), outcome);
    ASSERT_TRUE(endsWithin(outcome));
    EXPECT_FALSE(outcome->body);
}

// Destroying a download while its body arrives (its view or the app goes)
// closes the connection at once and hands nothing over.
TEST_F(SiteDownloads, AnAbandonedDownloadClosesItsConnectionAndHandsNothingOver)
{
    bool closed = false;
    response = HttpResponse::endless("slow", 20ms, [&](std::int64_t) { closed = true; });
    const auto outcome = std::make_shared<Outcome>();
    auto download = start({qint64(1) << 20, 30s}, outcome);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().empty(); }, 30'000));
    download.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 30'000));
    clock.advance(60s);
    settle();
    EXPECT_FALSE(outcome->ended);
}

} // namespace
} // namespace pellowmar::test
