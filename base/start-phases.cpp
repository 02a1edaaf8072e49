#include "base/start-phases.h"

#include <QLoggingCategory>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <string>

#include <unistd.h>

namespace pellowmar {

namespace {

Q_LOGGING_CATEGORY(startLog, "pellowmar.start", QtWarningMsg)

double clockMs(clockid_t clock)
{
    timespec now {};
    ::clock_gettime(clock, &now);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1.0e6;
}

double nowMs()
{
    return clockMs(CLOCK_BOOTTIME);
}

// When the kernel started this process, on the same clock as nowMs(), to a
// tick of the scheduler (10 ms): the time before main() is the dynamic
// linker's and the static initialisers'.
double processStartMs()
{
    std::FILE* file = std::fopen("/proc/self/stat", "r");
    if (!file)
        return nowMs();
    char text[1024] = {};
    const std::size_t read = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    const std::string stat(text, read);
    // The command name may hold spaces and parentheses: the fields count from
    // after its last ')'; the start time is field 22 of the line, 20 after it.
    std::size_t at = stat.rfind(')');
    for (int field = 0; at != std::string::npos && field < 20; ++field)
        at = stat.find(' ', at + 1);
    if (at == std::string::npos)
        return nowMs();
    const double ticks = std::strtod(stat.c_str() + at + 1, nullptr);
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

} // namespace

void markStartPhase(const char* phase)
{
    if (!startLog().isDebugEnabled())
        return;
    static const double started = processStartMs();
    static std::atomic<double> previous = started;
    // The marking thread's processor time beside the time that passed: a step
    // that took longer than its processor time waited (for the disk, another
    // thread or process, a reply).
    static std::atomic<double> previousProcessor = 0;
    const double now = nowMs();
    const double processor = clockMs(CLOCK_THREAD_CPUTIME_ID);
    const double before = previous.exchange(now);
    const double processorBefore = previousProcessor.exchange(processor);
    qCDebug(startLog, "%-28s %7.1f ms  (+%5.1f ms, of which processor %5.1f ms)", phase, now - started, now - before,
        processor - processorBefore);
}

} // namespace pellowmar
