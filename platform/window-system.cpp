#include "platform/window-system.h"

#include "text/copy.h"

#include <QImage>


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

QImage WindowSystem::captureDrawn(
    const DisplayInfo& display, const std::vector<std::uint32_t>&, const CancellationToken&) const
{
    return capture(display);
}

} // namespace pellowmar
