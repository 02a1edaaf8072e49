#pragma once
#include "base/date.h"
#include "base/json-fwd.h"
#include "base/uuid.h"

#include <cstdint>
#include <optional>

namespace pellowmar {

// The widget extension's written word that one numbered widget has drawn the
// tile of a publication: which publication, which slot, which scene, and at
// what displayed size.
struct WidgetReceipt {
    Uuid revision;
    int slot = 0;
    std::int64_t scene = 0;
    Date date;
    double width = 0; // points
    double height = 0;

    static WidgetReceipt fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const WidgetReceipt&) const = default;
};

// Whether a receipt read from the file of `slot` answers a publication with
// `revision` that places `expectedScene` on that slot (no value: the slot has
// no scene). Checked in order: revision, slot, scene, a positive width, and a
// square tile within 3 points; a NaN size never passes.
bool acceptsReceipt(const WidgetReceipt& receipt, int slot, const Uuid& revision,
    std::optional<std::int64_t> expectedScene);

} // namespace pellowmar
