#pragma once
#include <cstdint>

namespace pellowmar {

// The least pace of a content transfer. A request's time-out only ends a
// spell in which nothing arrives, so a service that sends a byte now and then
// could hold a download as long as it liked. After an allowance for setting
// the transfer up, a transfer must therefore have received on average at
// least `floorBytesPerSecond`; one that falls behind fails as a time-out.
// A file of a declared size has thus finished within `allowanceSeconds +
// size / floorBytesPerSecond`, and a document without one falls behind as
// soon as its bytes stop keeping up. A list of files fetched together is held
// to the same sum as one transfer of all their bytes, whatever the number of
// files.
//
// The floor is far below any connection that downloads content in earnest:
// four transfers at the floor are half a megabit per second.
struct TransferPace {
    double allowanceSeconds = 30;
    double floorBytesPerSecond = 16 * 1024;

    // Seconds after its start at which a transfer that has received
    // `received` bytes falls behind, unless more arrive by then.
    double behindAfter(std::int64_t received) const
    {
        return allowanceSeconds + double(received) / floorBytesPerSecond;
    }
};

} // namespace pellowmar
