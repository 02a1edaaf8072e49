#pragma once
// The app's one main window: a 760 x 640 canvas without the window manager's
// frame, since the content draws its own toolbar and close button. A drag on
// the toolbar where no control takes the press moves the window, and so does
// one that starts on a backdrop laid over the toolbar (an item marked
// `dragsWindow`), which still takes a plain click; a right press there opens
// the main menu. Closing only hides it. Its top-left corner is kept in the
// defaults and restored on screen.
//
// The window takes the whole canvas where the screen's available area allows,
// else as much of it as fits, and the canvas scrolls under it (the wheel, or
// a keyboard focus moving to a control out of view), so that every control
// stays reachable at any scale.
#include <QPointer>
#include <QQuickView>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;
class QQmlComponent;

namespace pellowmar {

class Defaults;

class SetupWindow : public QQuickView {
    Q_OBJECT

public:
    static constexpr int contentWidth = 760;
    static constexpr int contentHeight = 640;
    // The defaults key of the saved frame ("x y width height").
    static constexpr const char* frameKey = "PellowmarSetupWindow";

    // With `defaults` the frame is restored from and saved to them; without,
    // the window always opens where a first start puts it.
    explicit SetupWindow(std::shared_ptr<Defaults> defaults);
    ~SetupWindow() override;

    // Replaces the content with an empty canvas.
    void showEmptyRoot();
    // Replaces the content with the view `type` of the app's view module,
    // made with `properties`. Returns its root, or null when it could not be
    // made (the window is then empty and the reason logged).
    QObject* showView(const QString& type, const QVariantMap& properties);
    // Starts loading the view `type` (its types and their imports) on the
    // engine's loader thread, so that a later showView() of it finds them
    // loaded; the plug-ins of those imports load at once. The engine must
    // know the view modules already.
    void preloadView(const QString& type);
    // Shows, raises and activates the window, fitted to its screen.
    void bringToFront();
    // Sizes the window for the screen its corner at `topLeft` falls on and
    // puts it wholly on that screen.
    void place(QPoint topLeft);

    // How far the canvas is scrolled up under the window, in points.
    double scroll() const { return scroll_; }
    // Scrolls the canvas back to its top, where the toolbar is.
    void scrollToTop() { scrollTo(0); }
    // The canvas: the content's size, or the window's where that is larger.
    QSizeF canvasSize() const;

signals:
    // The window is about to be hidden by its close button or the window
    // manager.
    void closing();
    void mainMenuRequested(const QPoint& globalPosition);

protected:
    bool event(QEvent* event) override;

private:
    void layoutCanvas();
    void scrollTo(double scroll);
    void revealFocusedItem();
    // Where in the toolbar a press landed: nowhere, where no item of the
    // content took it, or on a backdrop that lets the window be dragged.
    enum class TitlePress { none, free, backdrop };
    TitlePress titlePress(QMouseEvent& press) const;
    // The window follows the pointer from now on, keeping under it the point
    // of the window that was pressed at `pressedAt` (global).
    void startMove(QPoint pressedAt);
    // Where the window goes for the pointer at `pointer` (global) while it
    // moves.
    QPoint movedTopLeft(QPoint pointer) const;
    void restoreFrame();
    void saveFrame() const;

    std::shared_ptr<Defaults> defaults_;
    // The view being loaded ahead, held until it is shown.
    std::unique_ptr<QQmlComponent> preloaded_;
    QPointer<QQuickItem> viewport_;
    QPointer<QQuickItem> content_;
    double scroll_ = 0;
    // While the window follows the pointer: where the press was, from the
    // window's corner.
    std::optional<QPoint> moveGrip_;
    // A left press on a backdrop over the toolbar, until it travels far
    // enough to move the window (global).
    std::optional<QPoint> backdropPress_;
    // Where the window last was while shown, for showing it there again.
    std::optional<QPoint> shownAt_;
};

// Chooses how the app's Qt Quick windows are drawn, before the first one is
// made: the software scene graph, unless the person running the app picked a
// backend through QT_QUICK_BACKEND. The window is a fixed page of flat shapes,
// text and pictures; drawn in software it starts faster and takes far less
// memory than an OpenGL context, which on a desktop without a GPU is itself a
// software rasteriser compiling shaders at start. The views are checked in
// the tests with this same renderer.
void chooseViewRenderer();

} // namespace pellowmar
