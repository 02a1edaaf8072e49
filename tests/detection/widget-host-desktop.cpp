/*
 * Builds a test desktop under a temporary root: it puts published content, or a copied content
 * version, into a group container, then starts widget host processes that each get their own home
 * folder. Hosts are known by their start index. startHost names the new host's folder "host-n"
 * from the host count before it adds the host, and runtimeFolder, commandEnvironment and hostLogs
 * rebuild the same path, so later commands reach the right process. runToEnd runs every external
 * command here, including the xdotool helpers and the host's own command line. waitForWidgets
 * checks the window list, and optionally the screenshot pixels, against the expected placements.
 */
#include "widget-host-desktop.h"

#include "base/file.h"
#include "base/json.h"
#include "detection/gallery-locator.h"
#include "detection/scene-tiles.h"
#include "platform/window-system.h"
#include "stage/scene-assets.h"
#include "tests/widgets/published-content.h"

#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <regex>
#include <stdexcept>
#include <sstream>
#include <sys/stat.h>

namespace pellowmar::test {
namespace {

// Formats a rectangle as "x,y wxh" for failure messages; Rect(10, 20, 164, 164) gives "10,20
// 164x164".
std::string describe(const Rect& r)
{
    std::ostringstream text;
    text << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return text.str();
}

// The slot a host window shows, read from the screenshot of its display
// (taken once per display and kept in `screenshots`).
std::optional<int> shownSlot(
    const WindowSystem& windowSystem, const Rect& bounds, std::map<std::uint32_t, QImage>& screenshots)
{
    // Only a display whose frame fully contains the bounds is read; if reading fails there, the
    // next such display is tried.
    for (const DisplayInfo& display : windowSystem.displays()) {
        if (!display.frame.contains(bounds))
            continue;
        // operator[] inserts a null image the first time a display is seen, which marks it as not
        // yet captured.
        QImage& screenshot = screenshots[display.displayID];
        if (screenshot.isNull())
            screenshot = windowSystem.capture(display);
        // Turns points into screenshot pixels: for a display at x 1920 with scale 2, bounds at x
        // 2000 become pixel x (2000 - 1920) * 2 = 160.
        const Rect pixels = bounds.offsetBy(-display.frame.x(), -display.frame.y()).scaledBy(display.scale);
        const QImage window = screenshot.copy(int(std::lround(pixels.x())), int(std::lround(pixels.y())),
            int(std::lround(pixels.width())), int(std::lround(pixels.height())));
        if (const auto reading = readSlot(window, bounds.size))
            return reading->slot;
    }
    return std::nullopt;
}

// Blocks of random colour, different for every scene.
QImage detailedPicture(std::int64_t scene)
{
    QImage image(768, 768, QImage::Format_RGB32);
    // The generator is seeded from the scene id alone, so the same scene gets the same picture on
    // every run.
    std::mt19937 random(std::uint32_t(scene) * 7919u + 17u);
    std::uniform_int_distribution<int> channel(0, 255);
    QPainter painter(&image);
    // A 768-pixel square in 48-pixel steps gives 16 by 16 blocks, each filled with its own random
    // colour.
    for (int y = 0; y < 768; y += 48)
        for (int x = 0; x < 768; x += 48)
            painter.fillRect(QRect(x, y, 48, 48), QColor(channel(random), channel(random), channel(random)));
    return image;
}

} // namespace

std::vector<WidgetPlacement> gridPlacements(const std::vector<int>& slotsInPlaces, int columns, int side, Point origin)
{
    std::vector<WidgetPlacement> placements;
    // Places fill rows left to right; columns must be positive. With 3 columns, side 164 and
    // origin (0,0), place 4 is column 1, row 1, at (180,180).
    for (std::size_t place = 0; place < slotsInPlaces.size(); ++place) {
        const int column = int(place) % columns;
        const int row = int(place) / columns;
        placements.push_back(
            {slotsInPlaces[place], side, Point {origin.x + column * (side + 16.0), origin.y + row * (side + 16.0)}});
    }
    return placements;
}

// store_ is built from root_, which works only because root_ is declared before store_ and so is
// initialised first.
WidgetHostDesktop::WidgetHostDesktop(const PublishedDesktop& publication)
    : publication_(publication)
    , store_(root_ / "data" / std::string(SharedStore::appGroupIdentifier()))
{
    // The catalog is read back from the folder that was just written, so the scene files named in
    // it are the ones replaced below.
    const auto folder = writePublishedContent(store_, publication_);
    auto catalog = ContentCatalog::fromJson(parseJson(readFile(folder / "catalog.json")));
    // Scenes need detail of their own to be told apart: a plain colour has no
    // signature at all.
    for (const WorldScene& scene : catalog.scenes)
        if (!detailedPicture(scene.id).save(QString::fromStdString((folder / "Design" / scene.file).string())))
            throw std::runtime_error("cannot write a scene picture");
    // The assets are made only after every scene picture has been written.
    assets_ = std::make_unique<const SceneAssets>(std::move(catalog), folder);
}

// Copies the given tree under a fixed version name and points current.json at it, so contentFolder
// and liveVersion name that copy.
WidgetHostDesktop::WidgetHostDesktop(const std::filesystem::path& contentVersion)
    : store_(root_ / "data" / std::string(SharedStore::appGroupIdentifier()))
{
    constexpr std::string_view version = "dede0123ab";
    const auto folder = store_.contentStoreURL() / version;
    // With the target folder already there, a recursive copy puts the contents of contentVersion
    // into it rather than a nested folder.
    std::filesystem::create_directories(folder);
    std::filesystem::copy(contentVersion, folder, std::filesystem::copy_options::recursive);
    // Writes {"version":"<name>"}, the pointer that contentFolder parses.
    writeFileAtomically(store_.contentStoreURL() / "current.json", R"({"version":")" + std::string(version) + "\"}");
    assets_ = std::make_unique<const SceneAssets>(
        ContentCatalog::fromJson(parseJson(readFile(folder / "catalog.json"))), folder);
}

// Defined here, where SceneAssets is a complete type, because the unique_ptr must delete it.
// Members are destroyed in reverse order, so hosts_ goes before root_.
WidgetHostDesktop::~WidgetHostDesktop() = default;

std::filesystem::path WidgetHostDesktop::contentFolder() const
{
    const auto pointer = parseJson(readFile(store_.contentStoreURL() / "current.json"));
    return store_.contentStoreURL() / pointer.at("version").get<std::string>();
}

std::filesystem::path WidgetHostDesktop::runtimeFolder(std::size_t host) const
{
    // Host 1's runtime folder is <root>/host-1/runtime, the same folder startHost gives it as
    // XDG_RUNTIME_DIR.
    return root_ / ("host-" + std::to_string(host)) / "runtime";
}

void WidgetHostDesktop::startHost(
    const std::string& display, const std::vector<WidgetPlacement>& widgets, const Environment& environment)
{
    // hosts_.size() is read before push_back, so the new host's folder matches the index it will
    // have in hosts_.
    const auto home = root_ / ("host-" + std::to_string(hosts_.size()));
    // The XDG base directory rules require a runtime folder that only its owner can use, hence
    // mode 0700.
    std::filesystem::create_directories(runtimeFolder(hosts_.size()));
    ::chmod(runtimeFolder(hosts_.size()).c_str(), 0700);

    Json list = Json::array();
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const WidgetPlacement& widget = widgets[i];
        // Ids start at 1 and kind names are 1-based, so slot 0 becomes "PellowmarGallerySlot1".
        // Any side other than smallWidgetSide is written as "large", and coordinates are cut to
        // whole points.
        list.push_back({{"id", i + 1}, {"kind", "PellowmarGallerySlot" + std::to_string(widget.slot + 1)},
            {"family", widget.side == smallWidgetSide ? "small" : "large"}, {"x", int(widget.at.x)},
            {"y", int(widget.at.y)}});
    }
    // This is written before the host starts, under the folder that XDG_CONFIG_HOME names below,
    // so each host reads only its own list.
    writeFileAtomically(home / "config" / "pellowmar-widget-host" / "widgets.json", dumpJson(Json {{"widgets", list}}));

    // Each host has its own runtime and config folders, but all share root/data, so every host's
    // widgets use the same group container.
    Environment hostEnvironment {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"},
        {"XDG_RUNTIME_DIR", (home / "runtime").string()}, {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()}, {"PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN}};
    // Entries from the caller replace these defaults for the same name.
    for (const auto& [name, value] : environment)
        hostEnvironment[name] = value;
    hosts_.push_back(
        std::make_unique<ChildProcess>(std::vector<std::string> {PELLOWMAR_WIDGET_HOST}, hostEnvironment, home / "host.log"));
}

// Only the display and the host's runtime folder are needed, because the command talks to the
// running host through that folder.
Environment WidgetHostDesktop::commandEnvironment(std::size_t host, const std::string& display) const
{
    return {{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_RUNTIME_DIR", runtimeFolder(host).string()},
        {"PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN}};
}

std::vector<std::string> WidgetHostDesktop::listedWidgets(std::size_t host, const std::string& display) const
{
    std::vector<std::string> lines;
    // A failed command gives an empty list rather than an error, and blank lines are dropped.
    std::istringstream listed(runToEnd({PELLOWMAR_WIDGET_HOST, "list"}, commandEnvironment(host, display)).value_or(""));
    for (std::string line; std::getline(listed, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::vector<WidgetPlacement> WidgetHostDesktop::listedPlacements(std::size_t host, const std::string& display) const
{
    // A listed line reads as "id\tkind\tfamily\tx,y\t...". For
    // "3\tPellowmarGallerySlot2\tsmall\t180,-16\tx" the result is slot 1, side 164, at (180,-16).
    static const std::regex line(R"(\d+\t(\w+)\t(small|large)\t(-?\d+),(-?\d+)\t.*)");
    // Only one digit from 1 to 9 is accepted, so "PellowmarGallerySlot10" or
    // "PellowmarGallerySlot0" gets slot -1.
    static const std::regex numbered(R"(PellowmarGallerySlot([1-9]))");
    std::vector<WidgetPlacement> placements;
    for (const std::string& listed : listedWidgets(host, display)) {
        std::smatch fields;
        // Any other shape throws, including a family other than small or large.
        if (!std::regex_match(listed, fields, line))
            throw std::runtime_error("the host lists a widget as \"" + listed + "\"");
        std::smatch kind;
        const std::string name = fields[1];
        const int slot = std::regex_match(name, kind, numbered) ? std::stoi(kind[1]) - 1 : -1;
        placements.push_back({slot, fields[2] == "small" ? smallWidgetSide : largeWidgetSide,
            Point {std::stod(fields[3]), std::stod(fields[4])}});
    }
    return placements;
}

std::string WidgetHostDesktop::addWidgetsFromTheGallery(std::size_t host, const std::string& display, int count) const
{
    // Only a host that listens shows its gallery; before that the command
    // would try to become the host itself.
    if (!eventually([&] { return runToEnd({PELLOWMAR_WIDGET_HOST, "list"}, commandEnvironment(host, display)).has_value(); },
            std::chrono::seconds(20)))
        return "the host does not answer its command line";
    std::string said;
    // On failure, said holds the command's error output and the reason it ended.
    if (!runToEnd({PELLOWMAR_WIDGET_HOST, "gallery"}, commandEnvironment(host, display), &said))
        return "the host's command line could not open its gallery: " + said;
    // The gallery is the host's one visible window with the program's own
    // class: its widgets carry the host's identity instead.
    const auto gallery = waitForWindow(display, {"--class", "^pellowmar-widget-host$"});
    if (!gallery)
        return "no gallery window appeared";
    if (!xdotool(display, {"windowactivate", "--sync", *gallery}) || !xdotool(display, {"type", "--delay", "30", "pellowmar"})
        || !xdotool(display, {"key", "Return"}))
        return "xdotool could not type into the gallery";
    // The first preview already has the focus after the search, so only the widgets after it need
    // the Tab presses.
    for (int added = 0; added < count; ++added) {
        // The focus walks the previews, small then large, of each kind in turn.
        if (added > 0 && !xdotool(display, {"key", "Tab", "Tab"}))
            return "xdotool could not move the focus";
        if (!xdotool(display, {"key", "space"}))
            return "xdotool could not press a preview";
        // This expects added + 1 listed widgets in total, so the host must list none before the
        // first press.
        if (!eventually([&] { return int(listedWidgets(host, display).size()) == added + 1; }, std::chrono::seconds(20)))
            return "widget " + std::to_string(added + 1) + " was not added; the host lists "
                + std::to_string(listedWidgets(host, display).size());
    }
    // The result is ignored, because every widget is already listed by this point.
    xdotool(display, {"key", "Escape"});
    return {};
}

std::vector<pid_t> WidgetHostDesktop::hostProcesses() const
{
    std::vector<pid_t> pids;
    // hosts_ is never shrunk, so killed hosts keep their index and still appear here.
    for (const auto& host : hosts_)
        pids.push_back(host->pid());
    return pids;
}

// at() throws std::out_of_range for an index no started host has.
void WidgetHostDesktop::killHost(std::size_t host) { hosts_.at(host)->kill(); }

std::string WidgetHostDesktop::hostLogs() const
{
    std::string text;
    // A host without a log file is skipped; each log is prefixed with its index.
    for (std::size_t i = 0; i < hosts_.size(); ++i)
        if (auto log = readFileIfExists(root_ / ("host-" + std::to_string(i)) / "host.log"))
            text += "host " + std::to_string(i) + ": " + *log;
    return text;
}

QImage WidgetHostDesktop::sceneTile(std::int64_t scene, int slot) const
{
    return pellowmar::sceneTile(*assets_, scene, slot);
}

ReferenceTiles WidgetHostDesktop::references() const
{
    ReferenceTiles tiles;
    // One reference tile per published slot, drawn with the slot's own scene.
    for (const auto& [slot, scene] : publication_.sceneBySlot())
        tiles[int(slot)] = sceneTile(scene, int(slot));
    return tiles;
}

std::optional<std::string> runToEnd(
    const std::vector<std::string>& arguments, const Environment& environment, std::string* said)
{
    QProcess process;
    // The test's own environment is kept, and entries with the same name are replaced by
    // `environment`.
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
        merged.insert(QString::fromStdString(name), QString::fromStdString(value));
    process.setProcessEnvironment(merged);
    QStringList rest;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        rest << QString::fromStdString(arguments[i]);
    // arguments must not be empty: its first element is the program and the rest are its
    // arguments.
    process.start(QString::fromStdString(arguments.front()), rest);
    const bool ended = process.waitForFinished(20000);
    if (!ended) {
        process.kill();
        // After a kill, waiting again lets the process end before the QProcess object goes away.
        process.waitForFinished();
    }
    if (said) {
        *said = process.readAllStandardError().toStdString();
        if (!ended)
            *said += "(it did not end within 20 seconds)";
        else if (process.exitStatus() != QProcess::NormalExit)
            *said += "(it crashed)";
        else if (process.exitCode() != 0)
            *said += "(it ended with status " + std::to_string(process.exitCode()) + ")";
    }
    // Only a normal exit with status 0 counts as success; in every other case the output is
    // dropped.
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

std::optional<std::string> waitForWindow(const std::string& display, const std::vector<std::string>& search)
{
    // --sync makes xdotool wait until a window matches; runToEnd's 20-second limit bounds that
    // wait.
    std::vector<std::string> arguments {"xdotool", "search", "--sync", "--onlyvisible"};
    arguments.insert(arguments.end(), search.begin(), search.end());
    const auto found = runToEnd(arguments, {{"DISPLAY", display}});
    if (!found || found->empty())
        return std::nullopt;
    // Keeps the first window id; if the output has no newline, find gives npos and the whole text
    // is kept.
    return found->substr(0, found->find('\n'));
}

bool xdotool(const std::string& display, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command {"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return runToEnd(command, {{"DISPLAY", display}}).has_value();
}

bool dragWithTheMouse(const std::string& display, Point from, Point to)
{
    // The X server takes the pointer's events in the order they are sent, and
    // the window under it reads them in that order.
    const auto moveTo = [&](double x, double y) {
        return xdotool(display, {"mousemove", std::to_string(std::lround(x)), std::to_string(std::lround(y))});
    };
    if (!moveTo(from.x, from.y) || !xdotool(display, {"mousedown", "1"}))
        return false;
    // For a drag from (0,0) to (80,40), the pointer passes (10,5), (20,10) and so on up to
    // (80,40), each rounded to whole pixels.
    constexpr int steps = 8;
    for (int step = 1; step <= steps; ++step)
        if (!moveTo(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps))
            return false;
    return xdotool(display, {"mouseup", "1"});
}

std::string waitForWidgets(const WindowSystem& windowSystem, const std::vector<WidgetPlacement>& widgets, bool readSlots)
{
    std::string seen;
    const bool shown = eventually([&] {
        // Each attempt starts with a fresh message and fresh screenshots, so pixels from an
        // earlier attempt are never read again.
        seen.clear();
        std::map<std::uint32_t, QImage> screenshots;
        const auto windows = windowSystem.windows();
        for (const WidgetPlacement& widget : widgets) {
            const auto window = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& w) {
                // A widget matches only a host window with exactly its bounds; w.bounds is
                // optional, and an empty one never equals a set Rect.
                return w.windowClass == widgetHostWindowClass && w.bounds == widget.bounds();
            });
            if (window == windows.end()
                || (readSlots && shownSlot(windowSystem, widget.bounds(), screenshots) != widget.slot)) {
                // The first widget that is missing ends the attempt, and the message lists the
                // bounds of every host window seen.
                seen = "slot " + std::to_string(widget.slot) + " not shown at " + describe(widget.bounds())
                    + "; host windows:";
                for (const auto& w : windows)
                    if (w.windowClass == widgetHostWindowClass && w.bounds)
                        seen += " " + describe(*w.bounds);
                return false;
            }
        }
        return true;
    });
    return shown ? std::string() : seen;
}

} // namespace pellowmar::test
