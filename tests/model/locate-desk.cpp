/*
 * Implements the scripted desk: the constructor publishes alpha2x2 to the fixture's store, and
 * inputs() replaces the fixture's system services with lambdas that read the desk's public fields
 * each time they run, so a test can change the desktop between steps. Reloads write receipts
 * through drawWidgets(), captures fit tiles() into the grid, and window queries rebind tiles by
 * window and owner. LocatedDesk draws and relocates once before each test, and settled() is how
 * callers wait for runs to end.
 */
#include "tests/model/locate-desk.h"

#include "base/async-sleep.h"
#include "content-store/content-library.h"
#include "detection/gallery-grid.h"
#include "model/model-state.h"
#include "model/user-settings.h"
#include "platform/widget-center-error.h"
#include "store/published-desktop.h"
#include "store/widget-receipt.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace pellowmar::test {

using namespace std::chrono_literals;

LocateDesk::LocateDesk()
{
    published = fixture.store.publish(PublishedDesktop {Uuid::random(), alpha2x2, Date::now(), 3, std::nullopt});
    settings::live.write(*fixture.defaults, true);
}

std::vector<TileMatch> LocateDesk::tiles() const
{
    std::vector<TileMatch> tiles;
    for (std::size_t cell = 0; cell < screenOrder.size(); ++cell) {
        TileMatch tile;
        tile.style = static_cast<int>(screenOrder[cell]);
        // Cells run row-major two to a row, 180 points apart whatever `tileSide` is: cell 3 with
        // no shift stands at (280, 280).
        tile.frame = Rect {100 + shiftX + double(cell % 2) * 180, 100 + double(cell / 2) * 180, tileSide, tileSide};
        // The window follows the slot, not the cell: with the defaults slot 2 is window 12
        // wherever `screenOrder` puts it.
        tile.windowID = firstWindow + static_cast<std::uint32_t>(screenOrder[cell]);
        tile.ownerPID = hostProcess;
        tiles.push_back(tile);
    }
    return tiles;
}

void LocateDesk::drawWidgets() const
{
    const auto loaded = fixture.store.loadPublication();
    // With no publication in the store there is nothing to draw, so no receipt is written.
    if (!loaded)
        return;
    const PublishedDesktop& publication = loaded->publication;
    std::optional<std::string> version;
    // Receipts carry no version unless the fixture has a library and the widgets name their
    // version.
    if (fixture.library && widgetsNameTheirVersion)
        version = fixture.library->readPointer(ContentLibrary::currentPointerName);
    // A `widgetClockAhead` of -3 hours dates every receipt three hours before now.
    const Date now = Date::now().addingSeconds(widgetClockAhead);
    for (const auto& [slot, scene] : publication.sceneBySlot()) {
        if (silent.contains(static_cast<int>(slot)))
            continue;
        fixture.store.writeReceipt(WidgetReceipt {
            publication.revision, static_cast<int>(slot), scene, now, receiptSide, receiptSide, version});
    }
}

void LocateDesk::promote(const std::string& version, double stampAhead) const
{
    fixture.library->prepareContentDirectory();
    fixture.library->writePointer(ContentLibrary::currentPointerName, version);
    // The offset goes through a double duration, so fractional and negative values work: -86400
    // stamps the pointer a day back.
    const auto stamp = std::filesystem::file_time_type::clock::now()
        + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(
            std::chrono::duration<double>(stampAhead));
    std::filesystem::last_write_time(fixture.library->storeFolder() / ContentLibrary::currentPointerName, stamp);
}

ModelStart LocateDesk::inputs()
{
    ModelStart inputs = fixture.inputs();
    SystemServices& services = inputs.services;
    services.receiptAttempts = receiptAttempts;
    services.reloadWidgets = [this](CancellationToken) -> QCoro::Task<> {
        // The reload is counted before the refusal check, so refused reloads show in the log too.
        ++fixture.log->reloads;
        if (reloadRefused)
            throw WidgetCenterError(WidgetCenterError::Kind::refused);
        drawWidgets();
        co_return;
    };
    services.sleep = [this](std::chrono::nanoseconds duration, CancellationToken token) -> QCoro::Task<> {
        // The requested duration is logged in seconds, but the sleep only yields for 0 ms.
        sleeps.push_back(std::chrono::duration<double>(duration).count());
        co_await sleepFor(token, 0ms);
    };
    services.inventory = [this](CancellationToken token) -> QCoro::Task<std::vector<ConfiguredWidget>> {
        co_await sleepFor(token, 0ms);
        ++inventories;
        // `inventories` already includes this one, so the first call passes 1.
        if (onInventory)
            onInventory(inventories);
        if (failInventory)
            throw GalleryAlignmentError(GalleryAlignmentError::Fewer {4, 3});
        std::vector<ConfiguredWidget> widgets;
        for (std::int64_t slot : configuredSlots)
            widgets.push_back({slot, static_cast<int>(WidgetFamily::small)});
        co_return widgets;
    };
    services.locate = [this](GridSize grid, std::vector<std::int64_t> order, std::optional<ReferenceTiles>,
                          SystemServices::Progress progress, CancellationToken) -> QCoro::Task<GalleryCapture> {
        ++captures;
        ++capturesRunning;
        // The deleter lowers `capturesRunning` on every exit: a return, a throw, or the coroutine
        // frame being destroyed while it waits.
        const std::unique_ptr<int, void (*)(int*)> finished(&capturesRunning, [](int* running) { --*running; });
        if (!hostShowing)
            throw GalleryAlignmentError(GalleryAlignmentError::Missing {{0, 1, 2, 3}});
        // Slot 7 is not on this desktop: the model keeps to the slots it expects.
        progress(GalleryScanProgress {{0, 1, 2, 3, 7}, {1, 7}});
        lastProgress = progress;
        // The wait polls with an empty token, so cancelling the run does not end it; only clearing
        // `holdCapture` does.
        while (holdCapture)
            co_await sleepFor({}, 5ms);
        // Tiles are read after any hold, so a desk changed while the capture waited is what gets
        // fitted.
        co_return GalleryCapture {GalleryGrid::fit(tiles(), grid.rows, grid.columns, order), 1};
    };
    services.windows = [this](std::vector<TileMatch> bound) {
        ++windowQueries;
        const std::vector<TileMatch> shown = hostShowing ? tiles() : std::vector<TileMatch> {};
        std::set<std::uint32_t> hostWindows;
        for (const TileMatch& tile : shown)
            hostWindows.insert(tile.windowID);
        for (TileMatch& tile : bound) {
            const auto now = std::find_if(shown.begin(), shown.end(),
                [&](const TileMatch& t) { return t.windowID == tile.windowID && t.ownerPID == tile.ownerPID; });
            // A single bound tile whose window and owner are no longer shown makes the whole
            // answer no tiles, with true where `covered` otherwise goes.
            if (now == shown.end())
                return GalleryWindowState {std::nullopt, hostWindows, true};
            // A found tile takes the frame it has now, so a shifted grid is seen where it moved.
            tile.frame = now->frame;
        }
        return GalleryWindowState {bound, hostWindows, covered};
    };
    services.displays = [this] { return std::optional(displays); };
    // Each panel shares the desk's log, so the desk can read what the model did with any panel it
    // made.
    services.makeOverlay = [log = overlay](std::shared_ptr<StagePlayer>) -> std::unique_ptr<OverlayPanel> {
        ++log->made;
        return std::make_unique<RecordingOverlay>(log);
    };
    return inputs;
}

std::unique_ptr<PellowmarModel> LocateDesk::start() { return PellowmarModel::start(inputs()); }

bool LocateDesk::settled(const PellowmarModel& model, std::chrono::milliseconds limit)
{
    // Runs still counted in `capturesRunning` keep this waiting even after the model is idle.
    return test::runUntil([&] { return !model.state().busy && !model.flowRunning() && capturesRunning == 0; }, limit);
}

void LocatedDesk::SetUp()
{
    // Receipts must exist before the relocate, or the locate run would find no widget drawn.
    desk.drawWidgets();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    ASSERT_TRUE(model->state().located);
}

void LocatedDesk::wait(double seconds)
{
    desk.fixture.clock->advance(seconds);
    // The spin gives whatever the clock advance set off a chance to start; otherwise settled()
    // could return at once, before that run begins.
    test::spinFor(20);
    ASSERT_TRUE(desk.settled(*model));
}

} // namespace pellowmar::test
