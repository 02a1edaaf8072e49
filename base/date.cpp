/*
 * Converts Date to and from the system clock through fractional Unix seconds. For example, Unix
 * second 978307200 is reference second 0.
 */
#include "base/date.h"

namespace pellowmar {

Date Date::fromSystemTime(std::chrono::system_clock::time_point time)
{
    using namespace std::chrono;
    return fromUnixSeconds(duration<double>(time.time_since_epoch()).count());
}

Date Date::now()
{
    return fromSystemTime(std::chrono::system_clock::now());
}

std::chrono::system_clock::time_point Date::toSystemTime() const
{
    using namespace std::chrono;
    // duration_cast truncates toward zero, so any fraction finer than the clock's tick is lost.
    return system_clock::time_point(duration_cast<system_clock::duration>(duration<double>(unixSeconds())));
}

} // namespace pellowmar
