#pragma once
// A desktop with our real widget host on it: published content in a private
// group container, host programs showing chosen widgets, and the reference
// tiles the app would draw for the published scenes.
#include "base/geometry.h"
#include "detection/tile-reading.h"
#include "private-x-server.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"
#include "store/widget-receipt.h"
#include "tests/support/temp-dir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class SceneAssets;
class WindowSystem;

namespace test {

// The host's two widget sides, in points.
inline constexpr int smallWidgetSide = 164;
inline constexpr int largeWidgetSide = 344;

struct WidgetPlacement {
    int slot = 0; // 0-based
    int side = smallWidgetSide;
    Point at; // top-left, points
    Rect bounds() const { return Rect(at.x, at.y, side, side); }
};

// `columns` widgets per row from `origin`, slot i in the i-th place of
// `slotsInPlaces`, with a 16-point gap.
std::vector<WidgetPlacement> gridPlacements(
    const std::vector<int>& slotsInPlaces, int columns, int side, Point origin);

class WidgetHostDesktop {
public:
    // Writes the content and the publication into a fresh group container.
    explicit WidgetHostDesktop(const PublishedDesktop& publication);
    // Copies a whole content version into a fresh group container as its live
    // version and publishes nothing: the app under test does that.
    explicit WidgetHostDesktop(const std::filesystem::path& contentVersion);
    ~WidgetHostDesktop();

    // The live content version in the group container.
    std::filesystem::path contentFolder() const;
    // The same as the widgets' receipts name it; its pointer's stamp is not
    // read, so a receipt that names no version counts.
    LiveVersion liveVersion() const { return {contentFolder().filename().string(), std::nullopt}; }
    // Where the `host`-th started host listens for its control requests: what
    // XDG_RUNTIME_DIR must name for a program to reach it.
    std::filesystem::path runtimeFolder(std::size_t host) const;

    const PublishedDesktop& publication() const { return publication_; }
    // The group container the hosts' widgets read and leave their receipts in.
    const SharedStore& store() const { return store_; }

    // Starts a host on `display` showing `widgets`, with its own runtime and
    // configuration folders so that several can run at once; `environment`
    // is added to the host's. The host stops with this object.
    void startHost(const std::string& display, const std::vector<WidgetPlacement>& widgets,
        const Environment& environment = {});
    // Adds the numbered widgets 01 to `count` in the small family to the
    // `host`-th host as a person does from the keyboard: opens the gallery with
    // the host's command line, searches for "pellowmar" and adds one after the
    // other. Returns an empty text once the host lists them all, else what
    // went wrong.
    std::string addWidgetsFromTheGallery(std::size_t host, const std::string& display, int count) const;
    // The `host`-th host's widgets as its command line lists them, a line each.
    std::vector<std::string> listedWidgets(std::size_t host, const std::string& display) const;
    // The same as placements, in the host's order; a widget that is not a
    // numbered one has the slot -1.
    std::vector<WidgetPlacement> listedPlacements(std::size_t host, const std::string& display) const;

    // The running hosts' process identifiers, in the order they were started.
    std::vector<pid_t> hostProcesses() const;
    // Ends the `host`-th started host as a crash would.
    void killHost(std::size_t host);
    // What the hosts wrote to their error output so far, for failure messages.
    std::string hostLogs() const;

    // The tile the app draws for `scene` on `slot`, as the widgets draw it.
    QImage sceneTile(std::int64_t scene, int slot) const;
    // The published scene's tile for every slot.
    ReferenceTiles references() const;

private:
    // What the host's command line needs to reach the `host`-th host.
    Environment commandEnvironment(std::size_t host, const std::string& display) const;

    PublishedDesktop publication_;
    TempDir root_;
    SharedStore store_;
    std::unique_ptr<const SceneAssets> assets_;
    std::vector<std::unique_ptr<ChildProcess>> hosts_;
};

// Runs a program to its end with the test's environment plus `environment`;
// its output, or none when it failed or did not end within 20 seconds, with
// what it said on its error output or why it ended in `said` where given.
std::optional<std::string> runToEnd(
    const std::vector<std::string>& arguments, const Environment& environment = {}, std::string* said = nullptr);

// The first visible window xdotool finds on `display` for its search
// arguments, once one is there; none after 20 seconds.
std::optional<std::string> waitForWindow(const std::string& display, const std::vector<std::string>& search);

// Sends xdotool the arguments on `display`; false when it failed.
bool xdotool(const std::string& display, const std::vector<std::string>& arguments);

// Drags with the left mouse button from `from` to `to`, in the display's
// pixels, in a few steps as a hand does.
bool dragWithTheMouse(const std::string& display, Point from, Point to);

// Waits until every placement is a host window at its place whose pixels
// carry its slot (with `readSlots`; else the windows alone, for widgets a stage
// may be drawn over). Returns an empty text when they are, else what was seen.
std::string waitForWidgets(
    const WindowSystem& windowSystem, const std::vector<WidgetPlacement>& widgets, bool readSlots = true);

} // namespace test
} // namespace pellowmar
