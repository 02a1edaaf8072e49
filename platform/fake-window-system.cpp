/*
 * Hands back the window and display lists as set and paints captures from them; each request first
 * checks whether the test asked it to fail.
 */
#include "platform/fake-window-system.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pellowmar {

void FakeWindowSystem::failIfAsked(const std::string& request) const
{
    if (std::find(failing.begin(), failing.end(), request) != failing.end())
        throw WindowSystemError(request, "failure injected by the test");
}

std::vector<WindowInfo> FakeWindowSystem::windows() const
{
    failIfAsked("windows");
    std::vector<WindowInfo> list;
    for (const auto& window : stack)
        list.push_back(window.info);
    return list;
}

std::vector<DisplayInfo> FakeWindowSystem::displays() const
{
    failIfAsked("displays");
    return screens;
}

QImage FakeWindowSystem::capture(const DisplayInfo& display) const
{
    failIfAsked("capture");
    // The image is sized in device pixels: a frame 1920 points wide at scale 1.5 gives
    // lround(2880) = 2880.
    const int width = int(std::lround(display.frame.width() * display.scale));
    const int height = int(std::lround(display.frame.height() * display.scale));
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(display.scale, display.scale);
    // Window bounds are in desktop points, so after scaling, shifting by the frame's corner puts
    // that corner at pixel 0.
    painter.translate(-display.frame.x(), -display.frame.y());
    // Back to front: windows nearer the front paint last and cover those behind.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->picture.isNull() || !it->info.bounds)
            continue;
        const Rect& b = *it->info.bounds;
        painter.setOpacity(it->info.alpha.value_or(1));
        painter.drawImage(QRectF(b.x(), b.y(), b.width(), b.height()), it->picture);
    }
    return image;
}

} // namespace pellowmar
