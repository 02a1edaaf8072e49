#pragma once
// Whether a compositing manager draws the X11 desktop, heard as managers
// start and stop: a connection of its own to the X server, read on the main
// thread as its news arrives.
#include <QObject>

#include <memory>
#include <string>

namespace pellowmar {

class X11CompositingWatch final : public QObject {
    Q_OBJECT

public:
    // Connects to the named display (empty: $DISPLAY). Throws
    // WindowSystemError when there is no X server to talk to. Where the
    // server cannot tell of managers that come and go (no XFixes), the
    // manager found now is the one assumed for good.
    static std::unique_ptr<X11CompositingWatch> open(const std::string& displayName = {});
    ~X11CompositingWatch() override;

    bool compositing() const { return compositing_; }

signals:
    // A manager started (true) or stopped (false).
    void compositingChanged(bool compositing);

private:
    struct Connection;
    X11CompositingWatch(std::unique_ptr<Connection> connection, bool compositing);
    void readEvents();

    std::unique_ptr<Connection> connection_;
    bool compositing_ = false;
};

} // namespace pellowmar
