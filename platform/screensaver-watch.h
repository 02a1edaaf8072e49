#pragma once
// The screen saver's news on the session bus: it blanked or locked the
// screens, or gave them back. The desktops' screen savers announce this with
// the same signal, ActiveChanged(bool), each under its own interface; a
// desktop that blanks its screens without putting the machine to sleep tells
// nothing else. A screen saver that shows already when the watch starts is
// told as news, too. Where no screen saver runs it stays silent.
#include <QDBusConnection>
#include <QObject>

namespace pellowmar {

class ScreensaverWatch final : public QObject {
    Q_OBJECT

public:
    // The interfaces whose ActiveChanged is heard, from any sender. Each is
    // also the name of its screen saver's service, which is asked whether it
    // shows at the start.
    static const QStringList& interfaces();

    // Listens on `bus` (the session bus in the app; tests give a bus of their
    // own) and asks the screen savers running there whether they show.
    explicit ScreensaverWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    bool isBlanked() const { return active_; }

signals:
    // Once per change: several screen savers may say the same thing.
    void blanked();
    void unblanked();

private slots:
    void activeChanged(bool active);

private:
    bool active_ = false;
};

} // namespace pellowmar
