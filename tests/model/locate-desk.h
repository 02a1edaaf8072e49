#pragma once
// A scripted 2 x 2 desktop of alpha for locate runs and following: the widget
// host's configurations, captures of tiles standing in a given order, receipts
// the widgets write when asked to reload, sleeps that return at once and are
// logged, and an overlay panel that records where it was laid.
#include "detection/overlay-panel.h"
#include "model/pellowmar-model.h"
#include "store/published-desktop.h"
#include "tests/model/model-fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace pellowmar::test {

inline const DesktopComposition alpha2x2 {"alpha", {2, 2}, {1, 2, 3, 4}};

// What the model did with its overlay panel, and what the panel tells it.
struct OverlayLog {
    int made = 0;
    std::vector<Rect> frames;
    bool visible = false;
    int fronts = 0;
    bool drawingFailed = false;
    std::function<void()> drawingFailedChanged;

    // The stage could not be drawn: the panel hides itself and says so, as
    // it does from the event loop.
    void failDrawing()
    {
        visible = false;
        drawingFailed = true;
        if (drawingFailedChanged)
            drawingFailedChanged();
    }
    // A compositing manager started: the hidden panel could show the stage.
    void startBlending()
    {
        drawingFailed = false;
        if (drawingFailedChanged)
            drawingFailedChanged();
    }
};

class RecordingOverlay final : public OverlayPanel {
public:
    explicit RecordingOverlay(std::shared_ptr<OverlayLog> log)
        : log_(std::move(log))
    {
    }
    void setFrame(const Rect& frame) override { log_->frames.push_back(frame); }
    Rect frame() const override { return log_->frames.empty() ? Rect {} : log_->frames.back(); }
    void orderFront() override
    {
        log_->visible = true;
        log_->drawingFailed = false;
        ++log_->fronts;
    }
    void orderOut() override { log_->visible = false; }
    bool isVisible() const override { return log_->visible; }
    bool drawingFailed() const override { return log_->drawingFailed; }
    void setDrawingFailedChanged(std::function<void()> changed) override
    {
        log_->drawingFailedChanged = std::move(changed);
    }

private:
    std::shared_ptr<OverlayLog> log_;
};

// The widgets stand in `screenOrder` (row-major cells -> slots), each
// `tileSide` points wide, 10 points apart, from (100 + shiftX, 100). The
// window of slot s is number `firstWindow` + s, owned by `hostProcess`; the
// window list finds bound tiles by their window and owner, so a moved grid is
// seen where it stands now and a restarted host's windows are not the bound
// ones.
class LocateDesk {
public:
    ModelFixture fixture;
    std::vector<std::int64_t> screenOrder {0, 1, 2, 3};
    // The slots the widget host lists.
    std::vector<std::int64_t> configuredSlots {0, 1, 2, 3};
    double tileSide = 170;
    double receiptSide = 170;
    // Slots whose widgets never write a receipt.
    std::set<int> silent;
    // Where the widgets' clock stands against now when they draw, in
    // seconds: ahead, or behind once it has been set back.
    double widgetClockAhead = 0;
    // Whether the widgets name the content version they drew, as this
    // extension does; an older extension names none.
    bool widgetsNameTheirVersion = true;
    bool covered = false;
    double shiftX = 0;
    std::uint32_t firstWindow = 10;
    std::int32_t hostProcess = 1;
    // Whether the host shows its windows at all.
    bool hostShowing = true;
    bool holdCapture = false;
    bool failInventory = false;
    // Whether the host never takes a reload (the service throws its error).
    bool reloadRefused = false;
    int receiptAttempts = 40;
    // The displays; the capture finds the widgets on the one numbered 1.
    std::vector<DisplayFrame> displays {{1, Rect {0, 0, 1920, 1080}}};

    // Called with the count of inventories so far as each one is taken, so
    // that a test changes the desktop between the two looks of a run.
    std::function<void(int)> onInventory;

    std::vector<double> sleeps;
    int inventories = 0;
    int captures = 0;
    // The progress handler of the latest capture; a capture reports it
    // before it waits while `holdCapture` is set.
    SystemServices::Progress lastProgress;
    int windowQueries = 0;
    // Captures not finished yet, cancelled runs' included: a desk outlives them.
    int capturesRunning = 0;
    PublishedDesktop published;
    std::shared_ptr<OverlayLog> overlay = std::make_shared<OverlayLog>();

    LocateDesk();

    std::vector<TileMatch> tiles() const;
    // What the widgets write after a reload: a receipt of the publication in
    // effect for every slot that is not silent, naming the content version
    // the live pointer names (when the fixture has a library).
    void drawWidgets() const;
    // Makes `version` the live content version, as a start that promotes it
    // does, with its pointer stamped `stampAhead` seconds from now.
    void promote(const std::string& version, double stampAhead = 0) const;
    ModelStart inputs();
    std::unique_ptr<PellowmarModel> start();
    // Runs events until no run is busy and no capture runs; false when one
    // has not ended within `limit`.
    bool settled(const PellowmarModel& model, std::chrono::milliseconds limit = std::chrono::seconds(30));
};

// A fixture whose model has located the drawn widgets of the desk.
class LocatedDesk : public ::testing::Test {
protected:
    LocateDesk desk;
    std::unique_ptr<PellowmarModel> model = desk.start();

    void SetUp() override;
    // Moves the injected clock on and lets what the ticks started (a locate
    // run, an inventory check) finish.
    void wait(double seconds);
};

} // namespace pellowmar::test
