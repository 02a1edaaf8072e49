#pragma once
#include "base/error.h"
#include "updater/update-framework.h"

namespace pellowmar {

// A failure of the update framework itself (it cannot start, a check failed),
// thrown where the framework's operations throw.
class UpdateFrameworkError : public LocalizedError {
public:
    explicit UpdateFrameworkError(UpdateError error) : error_(std::move(error)) {}

    const UpdateError& error() const { return error_; }
    std::string description() const override { return error_.description; }

private:
    UpdateError error_;
};

} // namespace pellowmar
