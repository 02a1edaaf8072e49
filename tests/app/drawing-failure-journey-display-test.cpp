// The real app on an X11 desktop without a compositing manager, playing over
// nine widgets of the real widget host, when the X server refuses the stage
// window's drawing: the window hides rather than cover the widgets, and the
// app says the performer is paused, and why, in its model and its status
// item, however long one waits; then it plays again and says so, after a
// resume, once a compositing manager starts, and after the next placement.
// Screenshots of each step go to the test's folder in the build tree.
#include "app/app-menus.h"
#include "app/pellowmar-delegate.h"
#include "detection/stage-overlay-panel.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "platform/x11-compositing-manager.h"
#include "platform/x11-stage-presenter.h"
#include "stage/stage-player.h"
#include "stage/stage-view-window.h"
#include "tests/app/desktop-journey.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::RunningApp;

class DrawingFailureJourney : public test::DesktopJourney {
protected:
    void SetUp() override
    {
        // With a manager, the window's backing store takes over the drawing
        // and nothing is hidden (the overlay panel's own test shows it).
        if (x11CompositingManagerRuns())
            GTEST_SKIP() << "a compositing manager runs: the transparency pass runs this without one";
        DesktopJourney::SetUp();
    }

    void tearDownManager()
    {
        if (manager_.state() == QProcess::NotRunning)
            return;
        manager_.terminate();
        manager_.waitForFinished(10000);
    }

    void TearDown() override
    {
        tearDownManager();
        DesktopJourney::TearDown();
    }

    // The overlay panel's window, once the app has made it.
    static StageViewWindow* stageWindow()
    {
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->title() == QLatin1String(StageOverlayPanel::title))
                return dynamic_cast<StageViewWindow*>(window);
        return nullptr;
    }

    // From now on the stage window's next way to the screen has the X server
    // refuse its drawing a few pictures in; any later one works.
    void refuseTheNextWay()
    {
        StageViewWindow* window = stageWindow();
        ASSERT_TRUE(window);
        auto opened = std::make_shared<int>(0);
        window->setPresenterFactory([opened](std::uintptr_t id) {
            return ++*opened == 1 ? openRefusedX11StagePresenter(id, 5) : openX11StagePresenter(id);
        });
    }

    // The two lines at the top of the status item's menu, as it shows them.
    std::pair<std::string, std::string> statusItemLines() const
    {
        QSystemTrayIcon* item = app->delegate().statusItem();
        if (!item || !item->contextMenu() || item->contextMenu()->actions().size() < 2)
            return {};
        const QList<QAction*> actions = item->contextMenu()->actions();
        return {actions[0]->text().toStdString(), actions[1]->text().toStdString()};
    }

    std::string text(const char* source) const { return Copy::text(source, app->model()->state().language); }

    // Paused because the desktop could not show the stage, in the model and
    // the status item, with the stage window hidden.
    bool saysNotShown() const
    {
        const ModelState& s = app->model()->state();
        const StageViewWindow* window = stageWindow();
        return s.overlayFailed && !app->model()->desktop().isPlaying() && window && !window->isVisible()
            && statusItemLines()
            == std::pair {text("pellowmar · 已暂停"), text("桌面无法显示出演，出演已暂停")};
    }

    // Playing in a shown stage window drawn through a way of its own, and
    // saying so in the model and the status item.
    bool saysPlaying() const
    {
        const ModelState& s = app->model()->state();
        const StageViewWindow* window = stageWindow();
        const auto lines = statusItemLines();
        const bool playingTitle = lines.first == text(s.resting ? "pellowmar · 休息中" : "pellowmar · 演出中");
        return !s.overlayFailed && s.located && app->model()->desktop().isPlaying() && window && window->isVisible()
            && window->presentsThroughPresenter() && playingTitle && lines.second != text("桌面无法显示出演，出演已暂停");
    }

    // The drawing fails; the app says so at once and keeps saying it past
    // the next look at the widgets.
    void failAndExpectPausedAsTold(const std::string& step)
    {
        refuseTheNextWay();
        ASSERT_TRUE(test::runUntil([&] { return saysNotShown(); }, 30s))
            << "the app did not say the stage is not shown (" << step << "): \"" << statusItemLines().first
            << "\", \"" << statusItemLines().second << "\"";
        shot(step);
        bool saidOtherwise = false;
        test::runUntil([&] {
            saidOtherwise = saidOtherwise || !saysNotShown();
            return saidOtherwise;
        }, 7s);
        EXPECT_FALSE(saidOtherwise) << "the app stopped saying the stage is not shown (" << step << ")";
    }

    void expectPlayingAndToldSo(const std::string& step)
    {
        EXPECT_TRUE(test::runUntil([&] { return saysPlaying(); }, 30s))
            << "the app does not play and say so (" << step << "): \"" << statusItemLines().first << "\", \""
            << statusItemLines().second << "\"";
        EXPECT_TRUE(playsOver(gridArea(3, 3), 30s)) << step;
        shot(step);
    }

    QProcess manager_;
};

TEST_F(DrawingFailureJourney, ThePerformerIsPausedAsToldUntilAWayToTheScreenWorksAgain)
{
    installContent();
    publishNineWidgets();
    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(60s));
    ASSERT_TRUE(test::runUntil([&] { return app->model() != nullptr; }, 120s)) << "the model did not start";
    PellowmarModel& model = *app->model();
    ASSERT_TRUE(test::runUntil([&] { return model.located(); }, 90s)) << "the widgets were not found";
    ASSERT_TRUE(test::runUntil([&] { return app->delegate().statusItem() != nullptr; }, 10s))
        << "no status item: run under scripts/x-session.sh";
    expectPlayingAndToldSo("1-playing");

    // Paused and played again by the person.
    ASSERT_NO_FATAL_FAILURE(failAndExpectPausedAsTold("2-not-shown"));
    model.setLive(false);
    model.setLive(true);
    expectPlayingAndToldSo("3-resumed");

    // A compositing manager starts: the desktop blends the window now.
    ASSERT_NO_FATAL_FAILURE(failAndExpectPausedAsTold("4-not-shown"));
    manager_.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(manager_.waitForStarted(10000));
    expectPlayingAndToldSo("5-blended");
    // Gone again, the window is cut to the performer again and plays on.
    tearDownManager();
    ASSERT_TRUE(test::runUntil([] { return !x11CompositingManagerRuns(); }, 10s));
    expectPlayingAndToldSo("6-cut-again");

    // The widgets located again, as the status menu's row asks.
    ASSERT_NO_FATAL_FAILURE(failAndExpectPausedAsTold("7-not-shown"));
    model.relocate();
    expectPlayingAndToldSo("8-placed-again");
}

} // namespace
} // namespace pellowmar
