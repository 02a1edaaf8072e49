/*
 * Replaces the program's global operator new and delete so that each allocation adds its block
 * size to `live` and each release subtracts it, while `highest` keeps the largest `live` seen. The
 * counters are atomics, so any thread may allocate. A HeapPeak takes `live` as its base and resets
 * `highest` to it, so peak and held are measured from that moment.
 */
#include "tests/support/heap-counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> live {0};
// A shared value: making a new HeapPeak resets it, for any HeapPeak that still lives too.
std::atomic<std::size_t> highest {0};

// What a block takes: its usable size and the allocator's header.
std::size_t blockOf(void* pointer)
{
    // The same pointer gives the same size at allocation and at release, so `live` returns to its
    // earlier value once every block made since is gone.
    return malloc_usable_size(pointer) + sizeof(std::size_t);
}

void* counted(void* pointer)
{
    // A null from the allocator becomes bad_alloc, as the throwing forms of new require; the
    // nothrow forms turn it back into null.
    if (!pointer)
        throw std::bad_alloc();
    // fetch_add returns the value from before the add, so the block is added again to get the
    // total that includes it.
    const std::size_t now = live.fetch_add(blockOf(pointer)) + blockOf(pointer);
    std::size_t seen = highest.load();
    // On failure compare_exchange_weak reloads `seen`, so the loop retries only while another
    // thread has left a lower value; it ends once `highest` is at least `now`.
    while (now > seen && !highest.compare_exchange_weak(seen, now)) {
    }
    return pointer;
}

void released(void* pointer) noexcept
{
    if (!pointer)
        return;
    live.fetch_sub(blockOf(pointer));
    std::free(pointer);
}

void* aligned(std::size_t size, std::align_val_t alignment)
{
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc takes a size that is a multiple of the alignment, so the size is rounded up:
    // 40 bytes at alignment 32 becomes 64.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

} // namespace

// A zero size asks for one byte, so each new still returns its own pointer.
void* operator new(std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new[](std::size_t size) { return counted(std::malloc(size ? size : 1)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t alignment) { return counted(aligned(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return counted(aligned(size, alignment)); }
// Each delete form ends in released, which frees with std::free and so matches both malloc and
// aligned_alloc.
void operator delete(void* pointer) noexcept { released(pointer); }
void operator delete[](void* pointer) noexcept { released(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { released(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { released(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { released(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { released(pointer); }
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept { released(pointer); }
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept { released(pointer); }

namespace pellowmar::test {

HeapPeak::HeapPeak()
    : base_(live.load())
{
    highest.store(base_);
}

std::size_t HeapPeak::peak() const
{
    const std::size_t most = highest.load();
    // A later HeapPeak can reset `highest` below this base; the peak then reads 0 instead of
    // wrapping around.
    return most > base_ ? most - base_ : 0;
}

std::ptrdiff_t HeapPeak::held() const
{
    // Signed: it is negative when more has been released since the base than allocated.
    return std::ptrdiff_t(live.load()) - std::ptrdiff_t(base_);
}

} // namespace pellowmar::test
