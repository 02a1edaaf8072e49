/*
 * Builds what() from description() on each call, using "error" when that throws.
 */
#include "base/error.h"

namespace pellowmar {

const char* LocalizedError::what() const noexcept
{
    try {
        // Stored in the mutable member so the returned pointer stays valid until the next call.
        what_ = description();
    } catch (...) {
        what_ = "error";
    }
    return what_.c_str();
}

} // namespace pellowmar
