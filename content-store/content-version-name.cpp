#include "content-store/content-version-name.h"

#include <algorithm>

namespace pellowmar {

bool isContentVersionName(std::string_view name)
{
    // Only ASCII digits pass, so counting bytes counts characters here.
    return name.size() >= 8 && name.size() <= 64 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

} // namespace pellowmar
