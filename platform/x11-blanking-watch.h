#pragma once
// The X server's own blanking of the screens: its screen saver, started after
// the idle time the session set (`xset s`) or forced, and display power
// management, which starts the screen saver as it powers the displays down.
// Heard through the server's MIT-SCREEN-SAVER extension on a connection of
// its own, read on the main thread as events arrive. It serves the desktops
// that run no screen-saver service on the bus, where nothing else would tell.
#include <QObject>

#include <memory>
#include <string>

namespace pellowmar {

class X11BlankingWatch final : public QObject {
    Q_OBJECT

public:
    // Connects to the named display (empty: $DISPLAY). Throws
    // WindowSystemError when there is no X server to talk to or it lacks the
    // extension. Screens that are blanked already are told as `blanked` once
    // the event loop runs.
    static std::unique_ptr<X11BlankingWatch> open(const std::string& displayName = {});
    ~X11BlankingWatch() override;

    bool isBlanked() const { return blanked_; }

signals:
    // Once per change.
    void blanked();
    void unblanked();

private:
    struct Connection;
    X11BlankingWatch(std::unique_ptr<Connection> connection, bool blankedAtStart);
    void readEvents();
    void setBlanked(bool now);

    std::unique_ptr<Connection> connection_;
    bool blanked_ = false;
};

} // namespace pellowmar
