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
    // One arena serves all threads. The decoding, painting and capture
    // workers would otherwise each keep an arena of freed memory, and the
    // free room at the top of a thread's arena goes back to the system only
    // past the trim threshold, which grows with the largest buffer freed:
    // returnFreedMemory() cannot give it back (the C library trims only the
    // main heap's top), and a second arena was seen holding 11 MB of which
    // 0.3 MB were in use. The threads allocate little while the app plays,
    // so sharing one arena costs no measurable time. The mapping threshold is
    // left to adjust itself (setting it, or the trim threshold, fixes it), so
    // a buffer allocated every frame stays in the heap instead of being
    // mapped and faulted in anew each time.
    mallopt(M_ARENA_MAX, 1);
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
