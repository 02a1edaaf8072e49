#pragma once
// The screen saver's news on the session bus: it blanked or locked the
// screens, or gave them back. The desktops' screen savers announce this with
// the same signal, ActiveChanged(bool), each under its own interface; a
// desktop that blanks its screens without putting the machine to sleep tells
// nothing else. Where no screen saver runs it stays silent.
#include <QDBusConnection>
#include <QObject>

namespace pellowmar {

class ScreensaverWatch final : public QObject {
    Q_OBJECT

public:
    // The interfaces whose ActiveChanged is heard, from any sender.
    static const QStringList& interfaces();

    // Listens on `bus` (the session bus in the app; tests give a bus of their
    // own).
    explicit ScreensaverWatch(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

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
