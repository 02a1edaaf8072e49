#pragma once
// How long a test lets work run before it takes the work for hung, set from a
// plain run of the same work in the same test a moment before: a loaded
// machine slows the plain run and the run under test alike, so the bound
// follows the machine's pace instead of a fixed budget that load alone can
// exceed. Header-only.
#include <algorithm>
#include <chrono>
#include <functional>

namespace pellowmar::test {

// The time `work` takes, by the steady clock.
inline std::chrono::steady_clock::duration timeOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::steady_clock::now() - start;
}

// Ten times the plain run, and never less than ten seconds, so that a
// stall of the scheduler in a short run is not taken for a hang.
inline std::chrono::milliseconds hangBound(std::chrono::steady_clock::duration plainRun)
{
    using namespace std::chrono_literals;
    return std::max<std::chrono::milliseconds>(
        std::chrono::duration_cast<std::chrono::milliseconds>(plainRun * 10), 10s);
}

} // namespace pellowmar::test
