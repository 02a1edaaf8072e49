#pragma once
#include <QObject>

#include <memory>

class QSocketNotifier;

namespace pellowmar {

// The signals that ask a process to end (SIGTERM from the session's logout or
// `kill`, SIGINT from a terminal's Ctrl+C, SIGHUP from a closed terminal),
// turned into a Qt signal on the main thread, so that they take the app's own
// quit path instead of ending the process where it stands. The handler only
// writes a byte to a pipe; everything else happens in the event loop.
//
// Once caught, these signals stay caught until the process ends: a signal that
// comes while nobody listens (before the event loop runs, or while the app
// tears down after its quit) waits in the pipe for the next listener and never
// ends the process halfway through its work. One object listens at a time.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    // Catches the signals from now to the end of the process; for the start
    // of a program, before its event loop can listen. Idempotent.
    static void catchForLife();

    // Catches the signals (if not yet caught) and listens.
    explicit QuitSignals(QObject* parent = nullptr);
    // Stops listening; the signals stay caught.
    ~QuitSignals() override;

signals:
    // The signal's number; emitted once for each signal received, including
    // those that came before this object listened.
    void received(int signal);

private:
    void drain();

    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace pellowmar
