#pragma once
// Windows that cover the whole X screen and that no window manager handles
// (override-redirect), mapped or gone: the shape of a screen locker's window.
// Many X11 lockers tell nobody that they lock or that the person unlocked;
// they show such a window, take the keyboard and the pointer, and exit once
// the password is typed. The watch only looks, on a connection of its own:
// it follows the root window's children as the server reports them and never
// takes the keyboard or the pointer itself, which would make a locker that
// starts at that moment fail its own grab and leave the screen open. Read on
// the main thread as events arrive.
#include <QObject>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace pellowmar {

class X11ScreenCoverWatch final : public QObject {
    Q_OBJECT

public:
    // Connects to the named display (empty: $DISPLAY). Throws
    // WindowSystemError when there is no X server to talk to. Windows that
    // cover the screen already are known from the start and are no news.
    static std::unique_ptr<X11ScreenCoverWatch> open(const std::string& displayName = {});
    ~X11ScreenCoverWatch() override;

    // The windows covering the screen now.
    const std::set<std::uint32_t>& covers() const { return covers_; }

signals:
    // Once per window: it was mapped over the whole screen, or grew to
    // cover it; and it was unmapped, destroyed, shrunk or handed to a window
    // manager.
    void coverShown(std::uint32_t window);
    void coverGone(std::uint32_t window);

private:
    struct Connection;
    struct Child;
    explicit X11ScreenCoverWatch(std::unique_ptr<Connection> connection);
    void readEvents();
    void takeEvent(const void* event);
    bool measureCandidates();
    std::set<std::uint32_t> coveringNow() const;

    std::unique_ptr<Connection> connection_;
    std::set<std::uint32_t> covers_;
};

} // namespace pellowmar
