#pragma once
// The main window's two event monitors. Escape runs the model's back action
// before any view sees the key, and is consumed only when that acted (so a
// dialog header's own Escape shortcut runs only when the model did nothing).
// A left press anywhere outside the open frequency menu and its toggle closes
// the menu; the press always goes on to whatever was clicked.
#include <QObject>
#include <QPointer>

namespace pellowmar {

class OverlayFrames;
class PellowmarModelSurface;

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
