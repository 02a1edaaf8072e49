#pragma once
#include "base/date.h"
#include "base/json-fwd.h"
#include "base/uuid.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pellowmar {

// The widget extension's written word that one numbered widget has drawn the
// tile of a publication: which publication, which slot, which scene, at what
// displayed size, and from which content version's picture.
struct WidgetReceipt {
    Uuid revision;
    int slot = 0;
    std::int64_t scene = 0;
    Date date;
    double width = 0; // points
    double height = 0;
    // The content version whose scene picture the widget drew, as the live
    // pointer named it then. An older extension leaves it out, and an older
    // app ignores it.
    std::optional<std::string> contentVersion;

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

// The live content version, against which a receipt is told to be of its
// pictures or of an earlier version's.
struct LiveVersion {
    std::string version; // as the live pointer names it
    // When the pointer was last written; none when that cannot be read.
    std::optional<Date> since;
};

// Whether the widget drew the live version's picture. A receipt that names its
// version is judged by that name alone: wall-clock dates say nothing once the
// clock has been set back. One from an older extension names none and is
// taken when dated at or after the pointer was written, as such receipts
// always were.
bool drewLiveVersion(const WidgetReceipt& receipt, const LiveVersion& live);

} // namespace pellowmar
