#pragma once
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace pellowmar {

// The signals that ask a process to end (SIGTERM from the session's logout or
// `kill`, SIGINT from a terminal's Ctrl+C, SIGHUP from a closed terminal),
// turned into a Qt signal on the main thread, so that they take the app's own
// quit path instead of ending the process where it stands. The handler only
// writes a byte to a pipe; everything else happens in the event loop. One
// object at a time; the default handling comes back when it goes.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

signals:
    // The signal's number; emitted once for each signal received.
    void received(int signal);

private:
    void drain();

    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace pellowmar
