#pragma once
// One placed widget: a square, frameless window that shows the picture the
// extension drew for the widget's current entry. A click opens the widget's
// link; a drag moves the window and reports where it was dropped.
#include "widget-host/widget-collection.h"
#include "widgets/widget-extension-interface.h"

#include <QImage>
#include <QRasterWindow>

#include <functional>

namespace pellowmar {

class WidgetWindow : public QRasterWindow {
public:
    WidgetWindow(const WidgetExtension& extension, PlacedWidget widget, std::function<void(int, QPoint)> moved);

    const PlacedWidget& widget() const { return widget_; }
    // Asks the extension for the widget's timeline again and redraws.
    void reloadTimeline();
    void place(const PlacedWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The current entry's picture at the window's device pixel ratio.
    void drawPicture();

    const WidgetExtension& extension_;
    PlacedWidget widget_;
    std::function<void(int, QPoint)> moved_;
    std::optional<WidgetTimeline> timeline_;
    QImage picture_;
    QString link_;
    std::optional<QPoint> pressedAt_; // global position of the press
    QPoint pressedWindowAt_;
    bool dragging_ = false;
};

} // namespace pellowmar
