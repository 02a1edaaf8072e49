/*
 * Replaces malloc, calloc, realloc, the aligned allocators and free with versions that hand each
 * call on to glibc's __libc_ functions. While a meter is on, they also keep a per-thread count of
 * the bytes held and the peak reached. The meter's constructor resets the counts and turns
 * counting on, and its destructor turns it off. Under AddressSanitizer or ThreadSanitizer the
 * macro is 0, no replacement is compiled, and the meter reports zeros.
 */
#include "tests/support/allocation-meter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers define these entry points themselves, so defining them here as well would clash.
#define PELLOWMAR_ALLOCATION_METER 0
#else
#define PELLOWMAR_ALLOCATION_METER 1
#endif

namespace {

// Plain data in the program's own thread storage: reading it allocates
// nothing, which an allocator's entry point must not.
struct Counts {
    bool on;
    long long held;
    long long peak;
};
thread_local Counts counts;

} // namespace

#if PELLOWMAR_ALLOCATION_METER

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// What a block takes of the heap: its usable size and the allocator's header.
long long takenBy(void* block)
{
    // On a 64-bit build, a block with 24 usable bytes counts as 32.
    return (long long)(malloc_usable_size(block) + sizeof(std::size_t));
}

void* took(void* block)
{
    // A null block is a failed allocation and counts nothing.
    if (block && counts.on) {
        counts.held += takenBy(block);
        counts.peak = std::max(counts.peak, counts.held);
    }
    return block;
}

void gave(void* block)
{
    if (block && counts.on)
        counts.held -= takenBy(block);
}

} // namespace

extern "C" void* malloc(std::size_t size)
{
    return took(__libc_malloc(size));
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    return took(__libc_calloc(count, size));
}

extern "C" void* realloc(void* block, std::size_t size)
{
    // The old block is measured before the call, because once it has moved it is freed and can no
    // longer be measured. A failed realloc with a nonzero size returns null and keeps the old
    // block, so nothing changes. A size of 0 frees the block, so its bytes come off.
    const long long before = block && counts.on ? takenBy(block) : 0;
    void* moved = __libc_realloc(block, size);
    if (moved || size == 0) {
        counts.held -= before;
        took(moved);
    }
    return moved;
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    return took(__libc_memalign(alignment, size));
}

// This goes through memalign, so each block is counted exactly once.
extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    // The alignment must be a power of two no smaller than a pointer: 24 is refused because 24 &
    // 23 is 16.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* block = memalign(alignment, size);
    if (!block)
        return ENOMEM;
    *out = block;
    return 0;
}

extern "C" void free(void* block)
{
    gave(block);
    __libc_free(block);
}

#endif

namespace pellowmar::test {

AllocationMeter::AllocationMeter()
{
    // Held and peak start at 0, so every figure is relative to this point. on is false where the
    // meter is unavailable.
    counts = Counts {available(), 0, 0};
}

AllocationMeter::~AllocationMeter()
{
    counts.on = false;
}

bool AllocationMeter::available()
{
    return PELLOWMAR_ALLOCATION_METER != 0;
}

std::size_t AllocationMeter::peakBytes() const
{
    return std::size_t(std::max(0LL, counts.peak));
}

// The value is signed because freeing blocks taken before the meter started drives it below zero.
std::ptrdiff_t AllocationMeter::heldBytes() const
{
    return std::ptrdiff_t(counts.held);
}

} // namespace pellowmar::test
