#pragma once

namespace pellowmar {

// Hands what the host freed back to the system once the events being handled
// now are done. Drawing a widget decodes its scene picture and draws its full
// tile, several MiB that are freed as soon as the widget's own picture is
// made; the allocator would keep those pages for a reuse that comes only at
// the next reload. Many requests in one go (a reload draws every widget) give
// one return.
void returnFreedMemorySoon();

} // namespace pellowmar
