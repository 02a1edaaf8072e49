#pragma once
#include "base/json.h"
#include "content/world-scene.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pellowmar::test {

// A scene of `performer` with the given slug and id, picture "<slug>.png".
WorldScene makeScene(std::int64_t id, const std::string& performer, const std::string& slug);

// A complete, convertible free-performance listing with every required member.
Json makeListing(const std::string& id, std::int64_t order = 0);

// A directory file of format 1 with the listings and an empty copy table.
Json makeDirectory(const std::vector<Json>& listings);

// True while no content version has been installed in this process. CTest runs
// every test case in a process of its own; a test that needs the state before
// any installation skips when the whole program is run at once.
bool directoryIsPristine();

} // namespace pellowmar::test
