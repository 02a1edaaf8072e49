#pragma once
#include "base/json-fwd.h"

#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

// The content of "preview.json": a version someone pinned for a preview, the
// version that was live before it, and the performers previewed. The app never
// writes a pin; it honours and removes one at launch.
struct ContentPreviewPin {
    std::string version;
    std::optional<std::string> online;
    std::vector<std::string> performers;

    static ContentPreviewPin fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const ContentPreviewPin&) const = default;
};

} // namespace pellowmar
