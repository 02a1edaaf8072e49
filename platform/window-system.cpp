#include "platform/window-system.h"

namespace pellowmar {

WindowSystemError::WindowSystemError(std::string request, std::string detail)
    : request_(std::move(request))
    , detail_(std::move(detail))
{
}

std::string WindowSystemError::description() const
{
    return "The window server refused " + request_ + ": " + detail_;
}

} // namespace pellowmar
