#pragma once
// The application's locale-change event: Qt sends it to the application object
// when the locale the process runs in changes (a platform that reports it, or
// the process itself setting a new default).
#include <QObject>

namespace pellowmar {

class LocaleChangeWatch final : public QObject {
    Q_OBJECT

public:
    // Watches the application object, which must exist.
    explicit LocaleChangeWatch(QObject* parent = nullptr);
    ~LocaleChangeWatch() override;

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace pellowmar
