#pragma once
#include "base/date.h"
#include "base/json-fwd.h"
#include "base/uuid.h"
#include "content/desktop-composition.h"
#include "store/shared-store.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace pellowmar {

// What is read of "desktop.json" before the whole record, so that a file of
// an unknown schema is refused as such.
struct SharedStore::Header {
    std::int64_t schema = 0;

    static Header fromJson(const Json& json);
};

// The arrangement the widgets must show: scene i of the composition (row
// order) goes to the widget whose 0-based slot is entry i of the widget order,
// or slot i when there is no order.
struct PublishedDesktop {
    static constexpr std::int64_t currentSchema = 3;

    Uuid revision;
    DesktopComposition composition;
    Date date;
    std::int64_t schema = currentSchema;
    std::optional<std::vector<std::int64_t>> widgetOrder;

    bool operator==(const PublishedDesktop&) const = default;

    static PublishedDesktop fromJson(const Json& json);
    Json toJson() const;

    // The composition is valid and the order has one entry per cell, no
    // repeats, every slot in 0 to 8.
    bool isValid() const;
    // The widget order, or 0 ... cells - 1 without one.
    std::vector<std::int64_t> effectiveOrder() const;
    // Slot -> scene id; empty for an invalid publication.
    std::map<std::int64_t, std::int64_t> sceneBySlot() const;
    // The scene placed at one slot; none for a slot outside the order or an
    // invalid publication.
    std::optional<std::int64_t> scene(std::int64_t slot) const;
};

// A publication as read from disk, normalised to the current schema;
// `migrated` when the file had an older one (the file is not rewritten).
struct LoadedPublication {
    PublishedDesktop publication;
    bool migrated = false;
};

} // namespace pellowmar
