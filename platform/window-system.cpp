#include "platform/window-system.h"

#include "text/copy.h"

#include <algorithm>

namespace pellowmar {

WindowSystemError::WindowSystemError(std::string request, std::string detail)
    : request_(std::move(request))
    , detail_(std::move(detail))
{
}

// The request and the server's own words stay as they are: they are what a
// report of the failure needs, and they have no translation.
std::string WindowSystemError::description() const
{
    const Copy copy {UILanguage::current()};
    return copy.localized(
        Copy::Template("窗口系统未能完成 ").value(request_).text(" 请求（").value(detail_).text("）。请稍后重试。"),
        "ウィンドウシステムが" + request_ + "要求を完了できませんでした（" + detail_
            + "）。しばらくしてからもう一度お試しください。",
        "The window system could not complete the " + request_ + " request (" + detail_ + "). Try again later.");
}

std::optional<Rect> displayFrame(const WindowSystem& windowSystem, std::uint32_t displayID)
{
    const std::vector<DisplayInfo> displays = windowSystem.displays();
    const auto found = std::find_if(
        displays.begin(), displays.end(), [displayID](const DisplayInfo& display) { return display.displayID == displayID; });
    if (found == displays.end())
        return std::nullopt;
    return found->frame;
}

} // namespace pellowmar
