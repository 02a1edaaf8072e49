#pragma once
// Where the test build made the demo content, handed to a test in
// PELLOWMAR_DEMO_CONTENT: its published "site" and its "version" folder.
#include <cstdlib>
#include <filesystem>

namespace pellowmar::test {

// The demo content's folder, or `part` of it; empty when the test was given
// none.
inline std::filesystem::path demoContent(const std::filesystem::path& part = {})
{
    const char* made = std::getenv("PELLOWMAR_DEMO_CONTENT");
    if (!made)
        return {};
    return part.empty() ? std::filesystem::path(made) : std::filesystem::path(made) / part;
}

} // namespace pellowmar::test
