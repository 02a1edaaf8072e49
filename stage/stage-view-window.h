#pragma once
// The stage view's window: transparent, frameless and click-through, showing
// each presented picture, redrawing only the area that changed, at once and
// without a trip through the event loop. A precise timer stands in for the
// display link, and the window's expose state stands in for its occlusion
// state.
#include "stage/stage-view.h"
#include "stage/stage-window-presenter.h"

#include <QBackingStore>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <memory>

namespace pellowmar {

class StageViewWindow final : public QWindow, public StageHost {
public:
    // The frame callback's period: the shortest whole number of milliseconds
    // that keeps it at no more than 24 calls per second (1000 / 24 rounded
    // down would make 24.4).
    static constexpr std::chrono::milliseconds linkInterval() { return std::chrono::milliseconds((1000 + 23) / 24); }

    explicit StageViewWindow(std::shared_ptr<StagePlayer> player, StageView::Options options = {});
    ~StageViewWindow() override;

    StageView& view() const { return *view_; }

    // Puts the pictures on screen through a presenter this factory opens for
    // the window, where it opens one; otherwise, and once it fails, through
    // the window's backing store. Where the backing store would not be
    // see-through, a failed presenter hides the window instead; showing it
    // again opens a new one.
    void setPresenterFactory(StageWindowPresenterFactory factory);
    // Whether a presenter puts the pictures on screen.
    bool presentsThroughPresenter() const { return presenter_ != nullptr; }
    // Runs each time a failed presenter has hidden the window, within the
    // frame that found the failure.
    void setHiddenAfterFailure(std::function<void()> hidden) { hiddenAfterFailure_ = std::move(hidden); }

    Size bounds() const override;
    double devicePixelRatio() const override;
    bool isShownOnScreen() const override;
    void setDisplayLinkRunning(bool running) override;
    void present(const QImage& picture, const QRectF& changed) override;

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Draws the picture over `area` (points) of the window and sends that
    // area to the window system.
    void repaint(const QRect& area);
    // The same through the presenter; false where it cannot.
    bool presentDirectly(const QRect& area);
    // Asks the factory for a presenter, once per native window, and again
    // when the window is shown after its presenter failed.
    void openPresenter();

    QBackingStore store_ {this};
    StageWindowPresenterFactory presenterFactory_;
    std::function<void()> hiddenAfterFailure_;
    std::unique_ptr<StageWindowPresenter> presenter_;
    // The factory is asked once per native window, and once each time the
    // window is shown after a failed presenter hid it.
    bool presenterAsked_ = false;
    QTimer link_;
    QImage picture_;
    // Parts exposed again since the last picture went out: drawn with the
    // next one, or by the timer when none comes within a frame.
    QRegion exposed_;
    QTimer exposedLater_;
    std::shared_ptr<StageView> view_;
};

} // namespace pellowmar
