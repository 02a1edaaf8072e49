#pragma once
// The main window's two event monitors. Escape runs the model's back action
// before any view sees the key, and is consumed only when that acted (so a
// dialog header's own Escape shortcut runs only when the model did nothing).
// A question open in the window (an alert over the settings panel) is nearer
// to the user than the panel: the focused view that claims Escape as Qt's
// views claim a key before the shortcuts (accepting the ShortcutOverride
// event) gets it first, and the model's back action waits for the next press.
// A left press anywhere outside the open frequency menu and its toggle closes
// the menu; the press always goes on to whatever was clicked.
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QQuickWindow;

namespace pellowmar {

class OverlayFrames;
class PellowmarModelSurface;

// Whether the view with keyboard focus in `window` takes `key` itself, asked
// as Qt asks before a shortcut: the focused item first, then its parents,
// until one accepts the ShortcutOverride event.
bool focusedItemClaims(QQuickWindow* window, const QKeyEvent& key);

class WindowEventFilter : public QObject {
    Q_OBJECT

public:
    WindowEventFilter(PellowmarModelSurface* model, OverlayFrames* frames, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<PellowmarModelSurface> model_;
    QPointer<OverlayFrames> frames_;
};

} // namespace pellowmar
