#pragma once
// The wind-down before an update is installed (or before a relaunch) refuses
// while local data is being cleared: the state it would save is what the
// clearing is removing, so nothing is saved and the quit is called off.
#include "base/error.h"

namespace pellowmar {

class WindDownError : public LocalizedError {
public:
    std::string description() const override;
};

} // namespace pellowmar
