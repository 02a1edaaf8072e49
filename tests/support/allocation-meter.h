#pragma once
// Counts the heap memory one thread takes while a meter runs on it: every
// malloc, calloc, realloc and aligned allocation of the thread (Qt's images,
// zlib's state and operator new alike go through them), by the usable size
// of each block. Only in test programs that compile allocation-meter.cpp in,
// which replaces the allocator's entry points to count and hands each call
// on to the C library's own. Under a sanitizer, which replaces them itself,
// nothing counts and available() is false.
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
    // The largest block the thread took.
    std::size_t largestBlock() const;
};

} // namespace pellowmar::test
