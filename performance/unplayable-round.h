#pragma once
#include <stdexcept>
#include <string>

namespace pellowmar {

// Thrown by a choreography, while a plan is being built, when the stage or the
// downloaded data cannot be played (a cell without an outfit, a jump without
// poses, a plan that would not end). The plan driver turns it into an empty
// plan, so the performer rests instead of the process failing.
class UnplayableRound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pellowmar
