#pragma once
// The stage view's window: transparent, frameless and click-through, showing
// each presented picture, redrawing only the area that changed. A precise 24-per-second timer stands in for
// the display link (the view's own throttle keeps renders at 24 per second at
// most), and the window's expose state stands in for its occlusion state.
#include "stage/stage-view.h"

#include <QImage>
#include <QRasterWindow>
#include <QTimer>

#include <memory>

namespace pellowmar {

class StageViewWindow final : public QRasterWindow, public StageHost {
public:
    explicit StageViewWindow(std::shared_ptr<StagePlayer> player, StageView::Options options = {});
    ~StageViewWindow() override;

    StageView& view() const { return *view_; }

    Size bounds() const override;
    double devicePixelRatio() const override;
    bool isShownOnScreen() const override;
    void setDisplayLinkRunning(bool running) override;
    void present(const QImage& picture, const QRectF& changed) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QTimer link_;
    QImage picture_;
    std::shared_ptr<StageView> view_;
};

} // namespace pellowmar
