#pragma once
#include "base/json-fwd.h"

#include <string>

namespace pellowmar {

// The content of "current.json" and "staged.json": the name of a content
// version folder.
struct ContentPointer {
    std::string version;

    static ContentPointer fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const ContentPointer&) const = default;
};

} // namespace pellowmar
