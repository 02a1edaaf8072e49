#include "platform/quit-signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace pellowmar {

namespace {

constexpr std::array quitSignals {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end for the handler; -1 while no object listens.
std::atomic<int> signalPipe {-1};

extern "C" void onQuitSignal(int signal)
{
    const int saved = errno;
    const int descriptor = signalPipe.load();
    if (descriptor >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds news enough.
        [[maybe_unused]] const auto written = ::write(descriptor, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent)
    : QObject(parent)
{
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("quit signals: no pipe (errno %d); they end the process as before", errno);
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    signalPipe.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action {};
    action.sa_handler = &onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    if (pipe_[0] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : quitSignals)
        ::sigaction(signal, &action, nullptr);
    signalPipe.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitSignals::drain()
{
    unsigned char bytes[64];
    for (;;) {
        const auto count = ::read(pipe_[0], bytes, sizeof bytes);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i)
            emit received(bytes[i]);
    }
}

} // namespace pellowmar
