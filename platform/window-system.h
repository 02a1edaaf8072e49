#pragma once
// What detection needs of the window server: the windows front to back with
// their owners, bounds, layer and opacity; the displays; and one screenshot per
// display. The X11 implementation and the test fake both sit behind this, so
// nothing above platform/ sees an X type.
//
// Every rectangle is in points, as the programs that made the windows laid
// them out (display-scale.h); only screenshots are in the display's pixels.
#include "base/async-cancellation.h"
#include "base/error.h"
#include "base/geometry.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QImage;

namespace pellowmar {

// Layer 0 is where normal windows live; anything the window manager keeps at
// the desktop or below normal windows reports a negative layer and never covers.
inline constexpr int normalWindowLayer = 0;
inline constexpr int desktopWindowLayer = -1;

struct WindowInfo {
    std::uint32_t windowID = 0;
    std::optional<std::int32_t> ownerPID;
    std::string windowClass; // the class half of WM_CLASS
    // Global screen points, y down. A window the window manager framed counts
    // with its frame: its title bar hides what lies under it as much as the
    // window does.
    std::optional<Rect> bounds;
    std::optional<int> layer;
    std::optional<double> alpha; // absent means fully opaque
    bool operator==(const WindowInfo&) const = default;
};

struct DisplayInfo {
    std::uint32_t displayID = 0;
    Rect frame; // global screen points, y down
    double scale = 1; // pixels per point of the display's screenshots
    bool operator==(const DisplayInfo&) const = default;
};

// A failed request to the window server, named so that a report says which.
class WindowSystemError : public LocalizedError {
public:
    WindowSystemError(std::string request, std::string detail);
    const std::string& request() const { return request_; }
    std::string description() const override;

private:
    std::string request_;
    std::string detail_;
};

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // The mapped windows, front to back. Throws WindowSystemError.
    virtual std::vector<WindowInfo> windows() const = 0;
    // The displays in their server order; never empty. Throws WindowSystemError.
    virtual std::vector<DisplayInfo> displays() const = 0;
    // The display's contents at its native pixel size, `scale` pixels per
    // point. Throws WindowSystemError.
    virtual QImage capture(const DisplayInfo& display) const = 0;
    // The same, except that the listed windows (on this display, front to
    // back) show what they draw themselves now: not a window that covered them
    // a moment ago, nor one in front of them, nor an area they have yet to
    // draw. A server that keeps each window's pixels anyway just captures. A
    // cancellation ends the wait for the windows early.
    virtual QImage captureDrawn(const DisplayInfo& display, const std::vector<std::uint32_t>& windows,
        const CancellationToken& cancellation = {}) const;
    // How many device pixels make a point on each display, by display name,
    // as the widget host lays its windows out; these replace the figures this
    // process derives from its own session for the displays named, so that
    // both programs count the same points. May be called from any thread. A
    // server without pixels of its own ignores them.
    virtual void setHostScales(std::map<std::string, double> byDisplay) { (void)byDisplay; }
    // An area in the points of the window list, in this process's own points,
    // where its windows are placed: the two differ on a display where the
    // widget host counts another scale than this process. Throws
    // WindowSystemError.
    virtual Rect toOwnPoints(const Rect& area) const { return area; }
    // Whether the session lets us read the screen at all.
    virtual bool screenCaptureAllowed() const = 0;
};

} // namespace pellowmar
