#pragma once
// One placed widget: a square, frameless window that shows the picture the
// extension drew for the widget's current entry. The picture is drawn off the
// GUI thread once for each change of what it shows (another entry, its scene
// picture rewritten, another size or scale); until it comes, the window shows
// what it showed before. The window's backing store is the one copy of its
// pixels the host keeps: a picture is painted into it as it comes and let go,
// and an expose only shows the store again. A click opens the widget's link;
// a drag moves the window and reports where it was dropped; a right press,
// the menu key or Shift+F10 asks for the widget's menu.
#include "widget-host/picture-drawing.h"
#include "widget-host/widget-collection.h"
#include "widget-host/widget-rendering.h"
#include "widgets/widget-extension-interface.h"

#include <QBackingStore>
#include <QImage>
#include <QWindow>

#include <functional>

namespace pellowmar {

class WidgetWindow : public QWindow {
public:
    struct Callbacks {
        std::function<void(int id, QPoint position)> moved;
        // Where the menu opens, in global points.
        std::function<void(int id, QPoint at)> menuRequested;
    };

    WidgetWindow(const WidgetExtension& extension, PlacedWidget widget, Callbacks callbacks);

    const PlacedWidget& widget() const { return widget_; }
    // A copy of the picture shown now, at the device pixel ratio it was drawn
    // for; null before the first one came, and while the window waits for
    // one drawn at another scale.
    QImage picture() const;
    // Whether a picture asked for has not come yet.
    bool isDrawingPicture() const { return drawing_.isRunning(); }
    // Asks the extension for the widget's timeline again and shows its
    // current entry.
    void reloadTimeline();
    // The same in two steps, for a reload of many widgets: every timeline
    // first, which leaves the receipts the app waits for, then the pictures.
    void askTimeline();
    // Asks for the current entry's picture, unless it is shown or on its way.
    void showCurrentEntry();
    // Shows the window once its first picture came (or could not be drawn):
    // a widget never stands on the desktop without its picture, as the app,
    // which reads the widgets back from the screen, expects.
    void showWhenDrawn();
    // Whether the window has stood on the desktop with its picture: it has
    // painted since it was shown. The app, which starts reading the widgets
    // back once the host says every one has, waits for this.
    bool hasShown() const { return painted_; }
    // Moves the window to the widget's place; a changed configuration is a new
    // widget for the extension, so its timeline is asked for again.
    void place(const PlacedWidget& widget);

protected:
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Asks for the current entry's picture at the window's device pixel
    // ratio, unless it is shown or on its way.
    void drawPicture();
    // A picture asked for came, or none will: a window waiting for it shows.
    void pictureSettled();
    // Paints `picture` over the whole window, or the blank tile for a null
    // one, into the backing store, and shows it where the window is exposed.
    void paintPicture(const QImage& picture);
    // Shows the whole backing store on the screen.
    void flushWhole();

    const WidgetExtension& extension_;
    PlacedWidget widget_;
    Callbacks callbacks_;
    std::optional<WidgetTimeline> timeline_;
    // The entry shown, and the extension's key of its view.
    std::optional<WidgetEntry> entry_;
    QByteArray entryKey_;
    mutable QBackingStore backingStore_;
    // Whether the backing store holds a picture, and at which device pixel
    // ratio it was painted: at another, its pixels are gone.
    bool holdsPicture_ = false;
    std::optional<qreal> paintedRatio_;
    // The link of the picture shown: it goes with what the person sees.
    QString link_;
    std::optional<DrawnPictureKey> shownKey_;
    std::optional<DrawnPictureKey> drawingKey_;
    bool showWhenDrawn_ = false;
    bool painted_ = false;
    // Last, so that its end drops a picture still coming before anything it
    // would be handed to.
    PictureDrawing drawing_;
    std::optional<QPoint> pressedAt_; // global position of the press
    QPoint pressedWindowAt_;
    bool dragging_ = false;
};

} // namespace pellowmar
