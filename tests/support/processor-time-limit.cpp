#include "tests/support/processor-time-limit.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace pellowmar::test {

namespace {

// Written before the timer is armed: the handler only reads it.
char message[256];
std::size_t messageLength = 0;

void passed(int)
{
    // Only calls that are safe in a signal handler.
    [[maybe_unused]] const ssize_t wrote = ::write(STDERR_FILENO, message, messageLength);
    std::abort();
}

} // namespace

ProcessorTimeLimit::ProcessorTimeLimit(std::chrono::seconds limit, const char* what)
{
    const int length = std::snprintf(message, sizeof(message), "\n%s took more than %lld s of processor time\n", what,
        static_cast<long long>(limit.count()));
    messageLength = std::min(sizeof(message) - 1, std::size_t(std::max(length, 0)));
    struct sigaction action {};
    action.sa_handler = passed;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    // The signal goes to a thread that spends the time when the limit passes,
    // so the abort's trace shows where the work was.
    sigevent event {};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer_) != 0) {
        std::perror("a processor time limit cannot be set");
        std::abort();
    }
    itimerspec once {};
    once.it_value.tv_sec = limit.count();
    ::timer_settime(timer_, 0, &once, nullptr);
}

ProcessorTimeLimit::~ProcessorTimeLimit() { ::timer_delete(timer_); }

} // namespace pellowmar::test
