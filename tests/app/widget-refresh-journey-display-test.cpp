// The widgets show what the app published, on a busy machine as on an idle
// one. A 3x3 is published and its nine widgets show in a running host; then:
// - a new content version is published, one start stages it and the next
//   promotes it, the app's main thread held 1.5 s right after it writes each
//   request that changes what the widgets show (as a start that builds its
//   views holds it): every widget shows the new version's picture and the
//   performer plays within seconds;
// - the same with a first download while the widgets show their placeholders;
// - the host refuses the reloads: the check says so, and Check again, once
//   the host takes them, mends it;
// - the host's drawing held three seconds while a placement is checked: the
//   check confirms once the pictures are drawn and never says meanwhile that
//   they are not confirmed;
// - the live version's pointer stamped three hours ahead of the clock: the
//   next start plays within seconds and asks the host for no reload.
#include "content-store/content-library.h"
#include "detection/gallery-alignment-error.h"
#include "detection/publication-lookups.h"
#include "model/app-enums.h"
#include "model/flow-failure.h"
#include "model/model-records.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "platform/widget-center-error.h"
#include "platform/widget-center.h"
#include "platform/widget-host-socket.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "store/widget-receipt.h"
#include "tests/app/desktop-journey.h"
#include "tests/app/refusing-host-proxy.h"
#include "tests/support/async-test.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/scoped-env.h"
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-version.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTimer>

#include <atomic>
#include <fstream>
#include <iostream>
#include <thread>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the app says that a person would read as scene pictures not
// confirmed or widgets not read; empty while it says nothing of the kind.
QString saidNotConfirmed(PellowmarModel& model)
{
    const auto& failure = model.state().failure;
    if (!failure)
        return {};
    if (const auto* alignment = std::get_if<GalleryAlignmentError>(&failure->reason);
        alignment && alignment->as<GalleryAlignmentError::Content>())
        return model.statusLine();
    if (std::holds_alternative<FlowFailure::NotRead>(failure->reason))
        return model.statusLine();
    return {};
}

class WidgetRefreshJourney : public test::DesktopJourney {
protected:
    WidgetRefreshJourney()
    {
        // The host draws at a gate the test may close; open unless it does.
        openGate();
    }

    void SetUp() override
    {
        DesktopJourney::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The demo site, served from a folder of the test's own, where a new
        // version can be published.
        fs::create_directories(work);
        fs::copy(site, work / "site", fs::copy_options::recursive);
        ASSERT_FALSE(companions.serveContent(work / "site").isEmpty());
    }

    void TearDown() override
    {
        setAfterWidgetHostRequestWritten({});
        openGate();
        DesktopJourney::TearDown();
    }

    void openGate() const { std::ofstream(gate).put('\n'); }
    void closeGate() const { fs::remove(gate); }

    // Every scene picture of the demo version drawn anew (its colours
    // inverted), published as a new version on the served site.
    void publishNewVersion()
    {
        const fs::path version = work / "version-2";
        fs::copy(test::demoContent("version"), version, fs::copy_options::recursive);
        QDirIterator pictures(QString::fromStdString((version / "Design").string()), {QStringLiteral("*.png")},
            QDir::Files, QDirIterator::Subdirectories);
        while (pictures.hasNext()) {
            const QString file = pictures.next();
            QImage picture(file);
            ASSERT_FALSE(picture.isNull()) << file.toStdString();
            picture.invertPixels();
            ASSERT_TRUE(picture.save(file, "PNG")) << file.toStdString();
        }
        fs::remove(version / ".manifest.json");
        std::ofstream(version / ".manifest.json") << dumpJson(demo::manifestOfFolder(version).toJson());
        demo::publishDemoContent(version, work / "site");
    }

    ContentLibrary library() const { return ContentLibrary(SharedStore(user.container())); }
    std::optional<std::string> liveVersion() const
    {
        return library().readPointer(ContentLibrary::currentPointerName);
    }

    // The content installed by a first start, the published 3x3's widgets
    // placed, and a start that plays on them (downloading the published
    // performer first): the widgets show the installed version's pictures.
    void playOnInstalledContent()
    {
        ASSERT_NO_FATAL_FAILURE(installContent());
        ASSERT_NO_FATAL_FAILURE(publishNineWidgets());
        ASSERT_NO_FATAL_FAILURE(startApp());
        ASSERT_TRUE(test::runUntil([&] { return app->model()->located(); }, 60s)) << failureText();
    }

    // A new version published while the app plays: its background update
    // stages it; then the app quits.
    void stageNewVersion()
    {
        ASSERT_NO_FATAL_FAILURE(publishNewVersion());
        ASSERT_TRUE(app->quit(10s));
        app.reset();
        ASSERT_NO_FATAL_FAILURE(startApp());
        ASSERT_TRUE(test::runUntil(
            [&] { return library().readPointer(ContentLibrary::stagedPointerName).has_value(); }, 120s))
            << "the new version was not staged";
        ASSERT_TRUE(app->quit(10s));
        app.reset();
    }

    // From now on the app's main thread is held 1.5 s right after it writes
    // each reload or gallery request to the host, as a start that goes on to
    // build its views holds it.
    void holdTheAppAfterEachRequest()
    {
        setAfterWidgetHostRequestWritten([this](const Json& request) {
            if (request.value("request", "") == "configurations")
                return;
            ++heldRequests;
            std::this_thread::sleep_for(1500ms);
        });
    }

    // The widgets of the publication whose receipts say they drew the live
    // version's picture.
    int widgetsOnTheLiveVersion() const
    {
        const SharedStore store(user.container());
        const auto loaded = store.loadPublication();
        if (!loaded)
            return 0;
        return int(readReceipts(store, loaded->publication, library().liveVersion()).size());
    }

    // Whether the host says that every widget shows the picture of what it
    // was last asked for.
    static bool hostSaysDrawn()
    {
        try {
            return test::runTask(currentWidgetConfigurations()).drawn == true;
        } catch (const WidgetCenterError&) {
            return false;
        }
    }

    // Watches what the app says until the test ends.
    void watchForNotConfirmed()
    {
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (said.isEmpty() && app && app->model())
                said = saidNotConfirmed(*app->model());
        });
        watch.start(5);
    }

    // The model's failure in words, for a message.
    std::string failureText() const
    {
        if (!app || !app->model())
            return "no model";
        return "page " + std::to_string(int(app->model()->page())) + ": "
            + app->model()->statusLine().toStdString();
    }

    const fs::path work = user.home() / "refresh";
    const fs::path gate = user.home() / "drawing-gate";
    test::ScopedEnv plugin {"PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_GATED_WIDGETS_PLUGIN};
    test::ScopedEnv gateVariable {"PELLOWMAR_TEST_DRAWING_GATE", gate.string()};
    test::ScopedEnv logVariable {"PELLOWMAR_TEST_DRAWING_LOG", (user.home() / "drawing-log").string()};
    int heldRequests = 0;
    QTimer watch;
    QString said;
};

TEST_F(WidgetRefreshJourney, AVersionChangeRedrawsEveryWidgetWhileTheAppIsBusy)
{
    ASSERT_NO_FATAL_FAILURE(playOnInstalledContent());
    const auto first = liveVersion();
    ASSERT_TRUE(first);
    ASSERT_NO_FATAL_FAILURE(stageNewVersion());

    holdTheAppAfterEachRequest();
    watchForNotConfirmed();
    ASSERT_NO_FATAL_FAILURE(startApp());
    EXPECT_NE(liveVersion(), first) << "the start did not promote the new version";
    PellowmarModel& model = *app->model();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s)) << failureText();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    shot("playing-on-the-new-version");
    EXPECT_GE(heldRequests, 1);
    EXPECT_EQ(widgetsOnTheLiveVersion(), 9);
    EXPECT_EQ(said.toStdString(), "");
}

TEST_F(WidgetRefreshJourney, AFirstDownloadRedrawsTheWidgetsShowingTheirPlaceholdersWhileTheAppIsBusy)
{
    ASSERT_NO_FATAL_FAILURE(playOnInstalledContent());
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    // The content goes, the widgets stay: they show their placeholders once
    // the host asks their timelines again.
    fs::remove_all(library().storeFolder());
    ASSERT_TRUE(companions.host({QStringLiteral("reload")}));
    ASSERT_TRUE(test::runUntil([&] { return hostSaysDrawn(); }, 30s));
    shot("placeholders");

    holdTheAppAfterEachRequest();
    watchForNotConfirmed();
    ASSERT_NO_FATAL_FAILURE(startApp());
    PellowmarModel& model = *app->model();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s)) << failureText();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    shot("playing");
    EXPECT_GE(heldRequests, 1);
    EXPECT_EQ(widgetsOnTheLiveVersion(), 9);
    EXPECT_EQ(said.toStdString(), "");
}

TEST_F(WidgetRefreshJourney, ReloadsTheHostRefusesAreSaidAndTheNextCheckMendsThem)
{
    ASSERT_NO_FATAL_FAILURE(playOnInstalledContent());
    ASSERT_NO_FATAL_FAILURE(stageNewVersion());

    test::RefusingHostProxy proxy(widgetHostSocketPath());
    ASSERT_TRUE(proxy.listening());
    proxy.refuseReloads(true);
    ASSERT_NO_FATAL_FAILURE(startApp());
    PellowmarModel& model = *app->model();
    // The launch's check asks for the reload the widgets need, is refused
    // every time, and says so: the widgets would never draw the new version.
    ASSERT_TRUE(test::runUntil([&] { return model.state().failure.has_value() && !model.busy(); }, 60s));
    const std::string refused = WidgetCenterError(WidgetCenterError::Kind::refused).description();
    EXPECT_EQ(model.failure().value<FlowFailureRecord>().text.toStdString(), refused);
    EXPECT_GE(proxy.refusedReloads(), 4);
    EXPECT_FALSE(model.located());
    shot("reload-refused");

    // The host takes reloads again; Check again mends it.
    proxy.refuseReloads(false);
    model.relocate();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s)) << failureText();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    EXPECT_GE(proxy.passedReloads(), 1);
    EXPECT_EQ(widgetsOnTheLiveVersion(), 9);
    shot("mended");
}

TEST_F(WidgetRefreshJourney, APlacementCheckWaitsForTheHostsDrawingAndNeverSaysNotConfirmed)
{
    ASSERT_NO_FATAL_FAILURE(installContent());
    ASSERT_NO_FATAL_FAILURE(startApp());
    PellowmarModel& model = *app->model();
    const int rows = model.draft().rows;
    const int columns = model.draft().columns;
    ASSERT_EQ(model.draft().emptyCount, 0);
    ASSERT_TRUE(app->click(QStringLiteral("applyButton")));
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 20s))
        << failureText();
    ASSERT_TRUE(placeWidgets(rows, columns));

    // The widgets' new pictures are drawn three seconds after the check asks
    // for them.
    watchForNotConfirmed();
    closeGate();
    ASSERT_TRUE(app->click(QStringLiteral("placementDone")));
    QTimer::singleShot(3s, [this] { openGate(); });
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s)) << failureText();
    EXPECT_TRUE(playsOver(gridArea(rows, columns), 30s));
    shot("placed");
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_EQ(widgetsOnTheLiveVersion(), rows * columns);
}

// A version promoted while the clock ran three hours ahead, and the clock set
// back since (a second system that keeps local time in the hardware clock,
// then a time server's step): the widgets drew that version, so the next
// start confirms them at once and plays, and asks the host for no reload.
TEST_F(WidgetRefreshJourney, ALivePointerStampedHoursAheadOfTheClockPlaysWithinSecondsOfTheStart)
{
    ASSERT_NO_FATAL_FAILURE(playOnInstalledContent());
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    const fs::path pointer = library().storeFolder() / ContentLibrary::currentPointerName;
    fs::last_write_time(pointer, fs::file_time_type::clock::now() + 3h);

    std::atomic<int> reloads = 0;
    setAfterWidgetHostRequestWritten([&reloads](const Json& request) {
        if (request.value("request", "") != "configurations")
            ++reloads;
    });
    watchForNotConfirmed();
    QElapsedTimer started;
    started.start();
    ASSERT_NO_FATAL_FAILURE(startApp());
    PellowmarModel& model = *app->model();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 60s)) << failureText();
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    std::cout << "plays " << started.elapsed() << " ms after the start\n";
    shot("playing-with-the-pointer-ahead");
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_EQ(widgetsOnTheLiveVersion(), 9);
}

} // namespace
} // namespace pellowmar
