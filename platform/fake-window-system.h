#pragma once
// A window server held in memory, for tests of the logic above platform/: the
// windows are listed exactly as set, and a capture paints each window's picture
// (back to front, with its alpha) over the display's background.
#include "platform/window-system.h"

#include <QColor>
#include <QImage>

#include <map>

namespace pellowmar {

class FakeWindowSystem : public WindowSystem {
public:
    struct Window {
        WindowInfo info;
        QImage picture; // shown over the window's bounds; null paints nothing
    };

    // Front to back, as windows() reports them.
    std::vector<Window> stack;
    std::vector<DisplayInfo> screens {DisplayInfo {1, Rect(0, 0, 1920, 1080)}};
    QColor background {40, 44, 52};
    bool captureAllowed = true;
    // Requests named here fail with WindowSystemError: "windows", "displays", "capture".
    std::vector<std::string> failing;

    std::vector<WindowInfo> windows() const override;
    std::vector<DisplayInfo> displays() const override;
    QImage capture(const DisplayInfo& display) const override;
    bool screenCaptureAllowed() const override { return captureAllowed; }

private:
    void failIfAsked(const std::string& request) const;
};

} // namespace pellowmar
