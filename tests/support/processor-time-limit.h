#pragma once
// A bound on the processor time of this process, every thread's, for work
// whose cost a test or a fuzz target bounds. A loaded machine stretches the
// wall-clock time of the work by how many others share its cores, but not the
// processor time the work spends, so the bound fails on work that costs too
// much (a cost that grows with the layout of a file instead of its bytes, a
// loop that never ends) and not on the machine's load. A wall-clock bound
// stays the outer one, for work that hangs without spending processor time.
#include <chrono>
#include <ctime>

namespace pellowmar::test {

// While it lives, ends the process once it has spent `limit` of processor time
// more than when the limit was made: it says `what` took longer and aborts,
// from a signal, since the work may never return. A test so ended fails; a
// fuzz target's input is kept by the fuzzer as a finding. One limit at a time.
class ProcessorTimeLimit {
public:
    ProcessorTimeLimit(std::chrono::seconds limit, const char* what);
    ~ProcessorTimeLimit();
    ProcessorTimeLimit(const ProcessorTimeLimit&) = delete;
    ProcessorTimeLimit& operator=(const ProcessorTimeLimit&) = delete;

private:
    timer_t timer_ {};
};

} // namespace pellowmar::test
