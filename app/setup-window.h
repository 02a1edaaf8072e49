#pragma once
// The app's one main window: a fixed 760 x 640 canvas without the window
// manager's frame, since the content draws its own toolbar and close button.
// A press on the toolbar that no control takes moves the window; a right
// press that no control takes opens the main menu. Closing only hides it.
// Its top-left corner is kept in the defaults and restored on screen.
#include <QQuickView>
#include <QVariantMap>

#include <functional>
#include <memory>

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
    // the window always opens centred.
    explicit SetupWindow(std::shared_ptr<Defaults> defaults);
    ~SetupWindow() override;

    // Replaces the content with an empty root of the window's size.
    void showEmptyRoot();
    // Replaces the content with the view `type` of the app's view module,
    // made with `properties`. Returns its root, or null when it could not be
    // made (the window is then empty and the reason logged).
    QObject* showView(const QString& type, const QVariantMap& properties);
    // Shows, raises and activates the window.
    void bringToFront();

signals:
    // The window is about to be hidden by its close button or the window
    // manager.
    void closing();
    void mainMenuRequested(const QPoint& globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void restoreFrame();
    void saveFrame() const;

    std::shared_ptr<Defaults> defaults_;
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
