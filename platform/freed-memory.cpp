#include "platform/freed-memory.h"

// Any C library header defines __GLIBC__ for the test below; without one it
// is never defined and both functions compile to nothing.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace pellowmar {

void limitRetainedMemory()
{
#if defined(__GLIBC__)
    // Two arenas serve all threads: the decoding and capture workers would
    // otherwise each keep an arena of freed memory. The mapping threshold is
    // left to adjust itself (setting it, or the trim threshold, fixes it), so
    // a buffer allocated every frame stays in the heap instead of being
    // mapped and faulted in anew each time.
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
