#pragma once
#include <chrono>
#include <functional>

namespace pellowmar::test {

// Asks `ready` every 50 ms until it holds; false when `deadline` passes first.
// For what other processes, the X server or the window manager do in their own
// time: the deadline only bounds a broken run, so it is generous.
bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds deadline = std::chrono::seconds(60));

} // namespace pellowmar::test
