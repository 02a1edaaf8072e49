#pragma once
#include "base/error.h"

#include <string>

namespace pellowmar {

// A sprite folder whose values the stage cannot rely on. The message names the
// clip, frame, patch or prop at fault; it is shown as written, in its Chinese
// form, after a fixed lead-in.
class SpriteLoadError : public LocalizedError {
public:
    explicit SpriteLoadError(std::string message)
        : message_(std::move(message))
    {
    }
    const std::string& message() const { return message_; }
    std::string description() const override;

private:
    std::string message_;
};

} // namespace pellowmar
