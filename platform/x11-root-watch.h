#pragma once
// What an X11 desktop tells about its top-level windows that Qt does not pass
// on: their stacking changed, or the current desktop did. A connection of its
// own to the X server, read on the main thread as events arrive.
#include <QObject>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace pellowmar {

class X11RootWatch final : public QObject {
    Q_OBJECT

public:
    // Connects to the named display (empty: $DISPLAY). Throws
    // WindowSystemError when there is no X server to talk to.
    static std::unique_ptr<X11RootWatch> open(const std::string& displayName = {});
    ~X11RootWatch() override;

    // Restacking, mapping or unmapping this window is no news (one of ours
    // that the listener moves itself).
    void ignore(std::uint32_t window);

signals:
    // Once per burst, after top-level windows were restacked, moved, mapped
    // or unmapped.
    void stackingChanged();
    // The window manager switched to another desktop (workspace).
    void currentDesktopChanged();

private:
    struct Connection;
    explicit X11RootWatch(std::unique_ptr<Connection> connection);
    void readEvents();

    std::unique_ptr<Connection> connection_;
    std::set<std::uint32_t> ignored_;
    bool stackingNews_ = false;
};

} // namespace pellowmar
