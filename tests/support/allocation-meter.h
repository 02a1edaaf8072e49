#pragma once
// Counts the heap memory one thread takes while a meter runs on it, for tests
// and benchmarks of the memory a piece of work takes at most, without timing
// it. Every malloc, calloc, realloc and aligned allocation of the thread is
// counted (operator new, the JSON library's values, Qt's images and zlib's
// state alike go through them), each block as the allocator takes it: its
// usable size and its header. The work measured runs on the meter's thread;
// one meter runs on a thread at a time.
//
// Only in programs that link the meter (pellowmar-allocation-meter, or its
// source compiled in), which replaces the allocator's entry points to count
// and hands each call on to the C library's own. Under a sanitizer, which
// replaces them itself, nothing counts: every figure is 0 and available() is
// false, so a test that needs to see a figure checks it.
#include <cstddef>

namespace pellowmar::test {

class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    static bool available();

    // The most the thread held at once beyond what it held at the meter's
    // start (blocks it held before and gave back meanwhile count against it).
    std::size_t peakBytes() const;
    // What the thread holds now beyond what it held at the meter's start.
    std::ptrdiff_t heldBytes() const;
};

} // namespace pellowmar::test
