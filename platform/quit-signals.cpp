/*
 * Installs one handler for the quit signals and turns them into a Qt signal. The handler only
 * writes the signal number as one byte into a non-blocking pipe. catchForLife creates that pipe
 * and the handlers once per process. Each QuitSignals constructor calls catchForLife, then watches
 * the pipe's read end with a QSocketNotifier, and drain turns every byte back into a received()
 * emission. The pipe is global and outlives every listener.
 */
#include "platform/quit-signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace pellowmar {

namespace {

constexpr std::array quitSignals {SIGTERM, SIGINT, SIGHUP};

// The pipe between the handler and the listener, made once and kept open to
// the end of the process, so that the handler never writes to a closed or
// reused descriptor.
struct SignalPipe {
    int read = -1;
    std::atomic<int> write {-1};
};

SignalPipe& signalPipe()
{
    static SignalPipe pipe;
    return pipe;
}

extern "C" void onQuitSignal(int signal)
{
    // The handler can interrupt code that is about to read errno, so it restores errno before
    // returning.
    const int saved = errno;
    const int descriptor = signalPipe().write.load();
    if (descriptor >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds news enough.
        [[maybe_unused]] const auto written = ::write(descriptor, &byte, 1);
    }
    errno = saved;
}

} // namespace

void QuitSignals::catchForLife()
{
    static std::once_flag caught;
    std::call_once(caught, [] {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
            qWarning("quit signals: no pipe (errno %d); they end the process as before", errno);
            return;
        }
        SignalPipe& pipe = signalPipe();
        pipe.read = ends[0];
        pipe.write.store(ends[1]);
        struct sigaction action {};
        action.sa_handler = &onQuitSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESTART lets system calls interrupted by a quit signal resume instead of failing with
        // EINTR elsewhere in the program.
        action.sa_flags = SA_RESTART;
        for (const int signal : quitSignals)
            ::sigaction(signal, &action, nullptr);
    });
}

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    catchForLife();
    const int descriptor = signalPipe().read;
    if (descriptor < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
}

QuitSignals::~QuitSignals() = default;

void QuitSignals::drain()
{
    unsigned char bytes[64];
    for (;;) {
        // The pipe is non-blocking, so this loop reads until it is empty and one activation
        // handles every byte queued so far.
        const auto count = ::read(signalPipe().read, bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

} // namespace pellowmar
