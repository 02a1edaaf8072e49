#pragma once
// Why the last locate run failed.
#include "detection/gallery-alignment-error.h"
#include "model/app-enums.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellowmar {

struct FlowFailure {
    // The 0-based slots whose widgets never confirmed the arrangement.
    struct NotRead {
        std::vector<int> slotList;
        bool operator==(const NotRead&) const = default;
    };
    struct Other {
        std::string text;
        bool operator==(const Other&) const = default;
    };
    using Case = std::variant<NotRead, GalleryAlignmentError, Other>;

    Case reason;

    FailureKind kind() const;
    // When windows covering the widgets were why the run failed, the widgets
    // found under them (empty when the run could not tell where they stood);
    // none for any other failure.
    std::optional<std::vector<TileMatch>> coveredTiles() const;
    bool operator==(const FlowFailure&) const = default;
};

} // namespace pellowmar
