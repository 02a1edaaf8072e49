#pragma once

namespace pellowmar {

// How the C library's allocator keeps freed memory, set once at the start of a
// long-running program, before its threads exist: one arena for all threads,
// so worker threads hold no freed memory of their own.
void limitRetainedMemory();

// Hands the memory that the process has freed back to the system: the free
// pages inside the heap and the worker threads' arenas, which the allocator
// keeps for reuse. Worth a call once a burst of work is over (the start, a
// scan of the widgets); it costs a walk of the free lists.
void returnFreedMemory();

} // namespace pellowmar
