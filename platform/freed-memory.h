#pragma once

namespace pellowmar {

// How the C library's allocator keeps freed memory, set once at the start of a
// long-running program, before its threads exist. By default the allocator
// adapts: once a large block is freed it serves blocks of that size from its
// heap, and keeps twice that much free memory resident at the heap's top. An
// app that decodes pictures at start and draws tiles now and then so keeps
// tens of megabytes it no longer uses. With fixed limits, large pixel buffers
// are mapped on their own and go back to the system when freed, and each
// worker thread's arena holds little.
void limitRetainedMemory();

// Hands the memory that the process has freed back to the system: the free
// pages inside the heap and the worker threads' arenas, which the allocator
// keeps for reuse. Worth a call once a burst of work is over (the start, a
// scan of the widgets, a window let go); it costs a walk of the free lists.
void returnFreedMemory();

} // namespace pellowmar
