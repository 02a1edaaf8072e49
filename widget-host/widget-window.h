#pragma once
// One placed widget: a square, frameless window that shows the picture the
// extension drew for the widget's current entry. A click opens the widget's
// link; a drag moves the window and reports where it was dropped; a right
// press, the menu key or Shift+F10 asks for the widget's menu.
#include "widget-host/widget-collection.h"
#include "widgets/widget-extension-interface.h"

#include <QImage>
#include <QRasterWindow>

#include <functional>

namespace pellowmar {

class WidgetWindow : public QRasterWindow {
public:
    struct Callbacks {
        std::function<void(int id, QPoint position)> moved;
        // Where the menu opens, in global points.
        std::function<void(int id, QPoint at)> menuRequested;
    };

    WidgetWindow(const WidgetExtension& extension, PlacedWidget widget, Callbacks callbacks);

    const PlacedWidget& widget() const { return widget_; }
    // The picture shown now, at the window's device pixel ratio.
    const QImage& picture() const { return picture_; }
    // Asks the extension for the widget's timeline again and redraws.
    void reloadTimeline();
    // The same in two steps, for a reload of many widgets: every timeline
    // first, which leaves the receipts the app waits for, then the drawing.
    void askTimeline();
    void showCurrentEntry();
    // Moves the window to the widget's place; a changed configuration is a new
    // widget for the extension, so its timeline is asked for again.
    void place(const PlacedWidget& widget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The current entry's picture at the window's device pixel ratio.
    void drawPicture();

    const WidgetExtension& extension_;
    PlacedWidget widget_;
    Callbacks callbacks_;
    std::optional<WidgetTimeline> timeline_;
    QImage picture_;
    QString link_;
    std::optional<QPoint> pressedAt_; // global position of the press
    QPoint pressedWindowAt_;
    bool dragging_ = false;
};

} // namespace pellowmar
