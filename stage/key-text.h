#pragma once
// Cache keys written as text (the round-plan memo, the view's layer structure).
#include <cstdio>
#include <string>

namespace pellowmar {

// Appends `value` with every digit it needs to read back as the same double,
// then a comma: stages that differ by a fraction of a point get different keys.
inline void appendKeyNumber(std::string& text, double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g,", value);
    text += buffer;
}

} // namespace pellowmar
