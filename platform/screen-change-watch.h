#pragma once
// Tells when the displays change: one connected or disconnected, moved,
// resized or rescaled, or another made primary. Qt hears these from RandR.
#include <QObject>
#include <QTimer>

class QScreen;

namespace pellowmar {

class ScreenChangeWatch final : public QObject {
    Q_OBJECT

public:
    // Needs a QGuiApplication.
    explicit ScreenChangeWatch(QObject* parent = nullptr);

signals:
    // Once per burst: a display change arrives as several of Qt's signals.
    void changed();

private:
    void watch(QScreen* screen);

    QTimer burst_;
};

} // namespace pellowmar
