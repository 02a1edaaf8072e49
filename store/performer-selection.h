#pragma once
#include "base/json-fwd.h"
#include "store/shared-store.h"

#include <string>

namespace pellowmar {

// The content of "selected-performer.json": the performer chosen last, which
// the launch falls back on when no arrangement names one.
struct SharedStore::Selection {
    std::string performer;

    static Selection fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
