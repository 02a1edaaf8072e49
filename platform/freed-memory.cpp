#include "platform/freed-memory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellowmar {

void limitRetainedMemory()
{
#if defined(__GLIBC__)
    // Blocks from 256 KiB up (a sprite frame of 256 x 256 pixels, every
    // picture and tile) are mapped on their own; at most 1 MiB of free memory
    // stays at the heap's top; two arenas serve all threads.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    mallopt(M_ARENA_MAX, 2);
#endif
}

void returnFreedMemory()
{
#if defined(__GLIBC__)
    // 0: keep no extra room at the top of the heap.
    malloc_trim(0);
#endif
}

} // namespace pellowmar
