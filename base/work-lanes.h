#pragma once
// Blocking work of many like pieces (decoding every picture of a version)
// done side by side on a few threads of its own, the calling one among them,
// each inside the calling thread's work cancellation (base/work-cancellation.h):
// a cancelled job stops its lanes with it.
#include <cstddef>
#include <functional>

namespace pellowmar {

// Runs piece(0) to piece(count - 1), each once, on up to `lanes` threads.
// The first exception a piece throws stops the handing out of further pieces
// and is rethrown here once every lane has ended. Fewer lanes run where the
// system gives no more threads.
void runInLanes(std::size_t count, std::size_t lanes, const std::function<void(std::size_t)>& piece);

} // namespace pellowmar
