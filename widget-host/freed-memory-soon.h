#pragma once
#include <chrono>

namespace pellowmar {

// Hands what the host freed back to the system once the events being handled
// now are done. Drawing a widget decodes its scene picture and draws its full
// tile, several MiB that are freed as soon as the widget's own picture is
// made; the allocator would keep those pages for a reuse that comes only at
// the next reload. Many requests in one go (a reload draws every widget) give
// one return, and a second once the workers that drew have ended.
void returnFreedMemorySoon();

// The host draws in bursts (a reload draws every widget) and holds nothing on
// its worker threads between them: each ends this long after its last job,
// its stack and the allocator's cache of it with it. Set at the start.
inline constexpr std::chrono::milliseconds hostWorkerIdleLife {1000};

} // namespace pellowmar
