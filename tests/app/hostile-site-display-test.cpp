// The app as its own program over the demo content, with a web site whose
// portraits are hostile: one keeps sending without end, one never answers,
// JPEGs declare 5600 x 5600 with ten thousand scans or hold the most scans
// the budget allows at its full size, a PNG of zeros declares 120000 x
// 120000, and one portrait is sound. The home page comes up, a link opens the
// performer picker, whose cards ask the site for their portraits; the app
// cuts the endless one off, and SIGTERM still ends it through its quit path
// with status 0 while the rest are fetched or decoded.
#include "base/file.h"
#include "base/json.h"
#include "content/content-file-limits.h"
#include "content/performer-directory-file.h"
#include "tests/app/app-user.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/loopback-http-server.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <set>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the site saw, written on its thread and read on the test's.
struct SiteLog {
    std::mutex lock;
    std::set<std::string> asked;
    bool endlessClosed = false;

    bool wasAsked(const std::string& target)
    {
        const std::lock_guard guard(lock);
        return asked.contains(target);
    }
    bool closed()
    {
        const std::lock_guard guard(lock);
        return endlessClosed;
    }
};

// The fake site on a thread of its own: the test waits for the app with
// blocking reads, and the site must answer meanwhile.
class SiteOnItsOwnThread {
public:
    explicit SiteOnItsOwnThread(test::LoopbackHttpServer::Handler handler)
    {
        thread_.start();
        context_->moveToThread(&thread_);
        QMetaObject::invokeMethod(
            context_,
            [this, &handler] {
                // Quiet for as long as the app takes to come up.
                server_ = std::make_unique<test::LoopbackHttpServer>(std::nullopt, 600s);
                server_->setHandler(std::move(handler));
                origin_ = server_->origin();
            },
            Qt::BlockingQueuedConnection);
    }
    ~SiteOnItsOwnThread()
    {
        QMetaObject::invokeMethod(
            context_,
            [this] {
                server_.reset();
                context_->deleteLater();
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    const std::string& origin() const { return origin_; }

private:
    QThread thread_;
    QObject* context_ = new QObject;
    std::unique_ptr<test::LoopbackHttpServer> server_;
    std::string origin_;
};

// The directory's performers in the picker's order.
std::vector<std::string> performersInOrder(const fs::path& version)
{
    PerformerDirectoryFile directory
        = PerformerDirectoryFile::fromJson(parseJson(readFile(version / "performer-directory.json")));
    std::sort(directory.performers.begin(), directory.performers.end(), PerformerListing::precedes);
    std::vector<std::string> ids;
    for (const PerformerListing& listing : directory.performers)
        ids.push_back(listing.id);
    return ids;
}

class HostileSite : public test::AppUser, public testing::Test {
protected:
    void SetUp() override
    {
        PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
        const fs::path version = test::demoContent("version");
        test::FakeContentService::Options options;
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        test::publishContentVersion(served.path(), version, "0123abcd");
        service.emplace(served.path(), options);
        programs.environment.insert(
            QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service->endpoint()));
        programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));

        performers = performersInOrder(version);
        ASSERT_FALSE(performers.empty());
        const std::string sound = readFile(version / soundPortraitOf(version) / "portrait.png");
        site.emplace([this, sound](const test::HttpRequest& request) { return answer(request, sound); });
        programs.environment.insert(QStringLiteral("PELLOWMAR_SITE_ORIGIN"), QString::fromStdString(site->origin()));
    }

    // The sprite folder of the first performer, whose portrait serves as the
    // sound one.
    static fs::path soundPortraitOf(const fs::path& version)
    {
        const PerformerDirectoryFile directory
            = PerformerDirectoryFile::fromJson(parseJson(readFile(version / "performer-directory.json")));
        return directory.performers.front().sprite;
    }

    // The portraits in turn, over the performers in the picker's order, so
    // that the first cards on screen hold one of each.
    static constexpr const char* kinds[]
        = {"endless", "held", "scans", "zeros", "costly", "sound"};

    test::HttpResponse answer(const test::HttpRequest& request, const std::string& sound)
    {
        {
            const std::lock_guard guard(log.lock);
            log.asked.insert(request.target);
        }
        test::HttpResponse response;
        response.contentType = "image/png";
        if (request.target == "/assets/data.js") {
            Json listed = Json::array();
            for (std::size_t i = 0; i < performers.size(); ++i)
                listed.push_back({{"id", performers[i]},
                    {"portrait", std::string("/assets/performers/") + kinds[i % std::size(kinds)] + ".png"}});
            response.contentType = "text/javascript";
            response.body = "window.PELLOWMAR = " + dumpJson(Json {{"performers", listed}}) + ";\n";
        } else if (request.target == "/assets/performers/endless.png") {
            return test::HttpResponse::endless({}, {}, [this](std::int64_t) {
                const std::lock_guard guard(log.lock);
                log.endlessClosed = true;
            });
        } else if (request.target == "/assets/performers/held.png") {
            return test::HttpResponse::held();
        } else if (request.target == "/assets/performers/scans.png") {
            response.body = test::emptyJpeg({5600, 5600, 3, 0xC2, 9999});
        } else if (request.target == "/assets/performers/zeros.png") {
            response.body = test::zeroPng(120000, 120000);
        } else if (request.target == "/assets/performers/costly.png") {
            response.body = test::emptyJpeg({4096, 4096, 3, 0xC2, maxPictureScans - 1});
        } else if (request.target == "/assets/performers/sound.png") {
            response.body = sound;
        } else {
            return test::HttpResponse::json(404, "{}");
        }
        return response;
    }

    test::TempDir served;
    std::optional<test::FakeContentService> service;
    std::vector<std::string> performers;
    SiteLog log;
    std::optional<SiteOnItsOwnThread> site;
};

TEST_F(HostileSite, TheHomePageComesUpThePickerOpensAndSigtermEndsTheApp)
{
    QProcess* app = nullptr;
    const QByteArray said
        = startUntil(app, [](const QByteArray& said) { return said.contains("first frame"); }, 150s);
    ASSERT_EQ(app->state(), QProcess::Running) << said.toStdString();
    ASSERT_TRUE(said.contains("first frame")) << said.toStdString();

    // An account service's return naming a performer opens the picker with
    // that performer picked.
    const auto link = QStringLiteral("pellowmar://account/return?performer=%1")
                          .arg(QString::fromStdString(performers.front()));
    const auto handedOver = programs.run({link});
    EXPECT_EQ(handedOver.status, 0) << handedOver.err.toStdString();

    ASSERT_TRUE(test::eventually([&] { return log.wasAsked("/assets/data.js"); }, 60s))
        << "the picker never asked the site: " << app->readAllStandardError().toStdString();
    for (std::size_t i = 0; i < std::min(performers.size(), std::size(kinds)); ++i) {
        const std::string target = std::string("/assets/performers/") + kinds[i] + ".png";
        EXPECT_TRUE(test::eventually([&] { return log.wasAsked(target); }, 60s)) << target << " was never asked";
    }
    EXPECT_TRUE(test::eventually([&] { return log.closed(); }, 60s)) << "the endless portrait was never cut off";
    ASSERT_EQ(app->state(), QProcess::Running) << app->readAllStandardError().toStdString();

    expectEndsBySigterm(*app);
    EXPECT_TRUE(processesOf(PELLOWMAR_APP).empty());
}

} // namespace
} // namespace pellowmar
