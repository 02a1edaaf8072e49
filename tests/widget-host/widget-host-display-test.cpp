// The host program on a real X11 desktop: its windows, where they stand, what
// they show, and how a reload after a new publication redraws them; its
// gallery, a widget's menu and editor worked with the mouse and keyboard as a
// person works them.
#include "detection/tile-reading.h"
#include "base/json.h"
#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"
#include "tests/support/child-processes.h"
#include "tests/support/eventually.h"
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/widget-file-text.h"
#include "tests/widgets/published-content.h"
#include "platform/x11-window-system.h"
#include "widget-host-desktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace pellowmar {
namespace {

// A managed window of the host, with its frame in root coordinates and a copy of its pixels. The
// pixels stay null when the image could not be read at depth 24.
struct HostWindow {
    QRect geometry; // root coordinates
    QImage pixels;
};

// Interns the atom with only_if_exists set to 0, so the atom is created if the server lacks it.
// With no reply it returns XCB_ATOM_NONE. Every xcb reply is malloc'd, hence the std::free deleter
// here and below.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Reads up to 4096 32-bit units of a property and returns nothing unless its format is 32. The
// value length is in bytes, so a client list of 12 bytes gives 3 windows.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// WM_CLASS holds the instance name and then the class name, each ending in a null byte. This
// returns the part after the first null, the class, or an empty string when no null is found.
std::string wmClass(xcb_connection_t* c, xcb_window_t window)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr),
        &std::free);
    if (!reply)
        return {};
    const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    const std::string both(data, xcb_get_property_value_length(reply.get()));
    const auto split = both.find('\0');
    return split == std::string::npos ? std::string() : std::string(both.c_str() + split + 1);
}

// The managed windows of one process whose class is the host identity.
std::vector<HostWindow> hostWindows(xcb_connection_t* c, qint64 pid)
{
    // Only the first screen's root is searched.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<HostWindow> found;
    // _NET_CLIENT_LIST holds the windows the window manager manages. Windows it does not manage
    // are not seen here.
    for (xcb_window_t window : cardinals(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const auto pids = cardinals(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
        // A window must carry exactly one pid, equal to the given one, and the host's class. Other
        // programs' windows and the host's own windows of other classes are skipped.
        if (pids.size() != 1 || pids[0] != pid || wmClass(c, window) != "dev.pellowmar.widget-host")
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
        // Geometry gives a position relative to the parent, which a window manager's frame may be.
        // Translating the origin to the root gives desktop coordinates.
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
        if (!geometry || !origin)
            continue;
        HostWindow host {QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height), {}};
        // The whole window is read as a ZPixmap with all planes.
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
                nullptr),
            &std::free);
        // Only depth 24 is read, as 4 bytes per pixel with rows of width × 4 bytes. The copy is
        // needed because the reply's data is freed when `image` goes out of scope.
        if (image && image->depth == 24) {
            const QImage view(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                geometry->width * 4, QImage::Format_RGB32);
            host.pixels = view.copy();
        }
        // A window whose pixels could not be read is still listed, so its geometry counts.
        found.push_back(std::move(host));
    }
    return found;
}

// The titles of the managed windows of one process, as the window manager
// shows them.
std::vector<std::string> windowTitles(xcb_connection_t* c, qint64 pid)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<std::string> titles;
    // Unlike hostWindows, any class is accepted here, so the host's message boxes and dialogs are
    // found by their titles.
    for (xcb_window_t window : cardinals(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const auto pids = cardinals(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.size() != 1 || pids[0] != pid)
            continue;
        // The title is read as UTF8_STRING, up to 1024 32-bit units of it.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c,
                xcb_get_property(c, 0, window, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 1024), nullptr),
            &std::free);
        if (reply)
            titles.emplace_back(static_cast<const char*>(xcb_get_property_value(reply.get())),
                std::size_t(xcb_get_property_value_length(reply.get())));
    }
    return titles;
}

// Processes of this user whose environment holds `entry` ("NAME=value"), by
// program name.
QStringList processesWithEnvironment(const QByteArray& entry)
{
    QStringList found;
    // Every folder under /proc is tried. Those whose environ cannot be opened, such as other
    // users' processes or non-process folders, are skipped.
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ("/proc/" + pid + "/environ");
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        // Entries are split on the null bytes between them and must match `entry` exactly, both
        // name and value.
        if (!environ.readAll().split('\0').contains(entry))
            continue;
        // comm holds the program name followed by a newline, which trimmed() removes.
        QFile name("/proc/" + pid + "/comm");
        if (name.open(QIODevice::ReadOnly))
            found << QString::fromLocal8Bit(name.readAll().trimmed());
    }
    return found;
}

class WidgetHostDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
        // These insert into programs.environment, through the reference member, so every host this
        // fixture starts gets them.
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
        environment.insert("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN);
        // A null display name connects to the display named by DISPLAY, and any connection error
        // fails the setup.
        connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
    }
    void TearDown() override
    {
        if (connection)
            xcb_disconnect(connection);
    }

    // start leaves the program running and returns it. run waits for the program and returns its
    // status and stderr.
    QProcess& start(const QStringList& arguments) { return programs.start(arguments); }
    test::ChildProcesses::Outcome run(const QStringList& arguments) { return programs.run(arguments); }

    // Slot read from each window, keyed by its top-left corner.
    std::map<std::pair<int, int>, std::pair<int, int>> readings(qint64 pid)
    {
        // Maps each square window's top-left corner to its side and the slot read from its pixels,
        // or -1 when none could be read. For example, a small window at 100,120 showing slot 0
        // gives {100, 120} → {164, 0}. Non-square windows are left out.
        std::map<std::pair<int, int>, std::pair<int, int>> result; // corner -> (side, slot)
        for (const HostWindow& window : hostWindows(connection, pid)) {
            const auto reading = window.pixels.isNull()
                ? std::nullopt
                : readSlot(window.pixels, Size {double(window.geometry.width()), double(window.geometry.height())});
            if (window.geometry.width() == window.geometry.height())
                result[{window.geometry.x(), window.geometry.y()}] = {window.geometry.width(), reading ? reading->slot : -1};
        }
        return result;
    }

    test::TempDir dir;
    test::ChildProcesses programs {QStringLiteral(PELLOWMAR_WIDGET_HOST)};
    // Members are built in declaration order. This reference needs `programs` to exist first, and
    // `dir` precedes both.
    QProcessEnvironment& environment = programs.environment;
    xcb_connection_t* connection = nullptr;
};

TEST_F(WidgetHostDisplay, FourWidgetsShowTheirSlotsAndRedrawAfterAReload)
{
    // The store lies under the test's XDG data folder, the one handed to the host.
    const SharedStore store(dir / "data" / "group.dev.pellowmar.shared");
    PublishedDesktop publication = test::publicationOn({2, 2}, std::vector<std::int64_t> {2, 0, 3, 1});
    test::writePublishedContent(store, publication);
    writeFileAtomically(dir / "config" / "pellowmar-widget-host" / "widgets.json", R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":100,"y":120},
        {"id":2,"kind":"PellowmarGallerySlot2","family":"small","x":300,"y":120},
        {"id":3,"kind":"PellowmarGallerySlot3","family":"large","x":100,"y":400},
        {"id":4,"kind":"PellowmarGallerySlot4","family":"small","x":500,"y":400,"configuration":{"alwaysFullColor":false}}
    ]})");

    QProcess& host = start({});
    // Small windows have a side of 164 and the large one 344. The slots are the kinds' numbers
    // less one: Slot1 reads 0 and Slot4 reads 3.
    const std::map<std::pair<int, int>, std::pair<int, int>> expected {
        {{100, 120}, {164, 0}}, {{300, 120}, {164, 1}}, {{100, 400}, {344, 2}}, {{500, 400}, {164, 3}}};
    std::map<std::pair<int, int>, std::pair<int, int>> seen;
    // The last reading is kept in `seen` so a failure can say how many windows there were.
    EXPECT_TRUE(test::eventually([&] { return (seen = readings(host.processId())) == expected; }))
        << "windows seen: " << seen.size() << "; host said: " << host.readAllStandardError().toStdString();
    for (int slot = 0; slot < 4; ++slot) {
        const auto receipt = store.readReceipt(slot, publication);
        ASSERT_TRUE(receipt) << slot;
        // Each slot's receipt records the width it was drawn at, and only slot 2 is the large
        // widget.
        EXPECT_EQ(receipt->width, slot == 2 ? 344 : 164);
    }

    // The control socket is private to the user.
    struct stat socketStatus {};
    ASSERT_EQ(::stat((dir / "runtime" / "pellowmar-widget-host.sock").c_str(), &socketStatus), 0);
    // Only the permission bits are compared; 0600 means only the owner may read or write.
    EXPECT_EQ(socketStatus.st_mode & 0777, 0600u);

    // A second host refuses to start and says why.
    const auto second = run({});
    EXPECT_NE(second.status, 0);
    EXPECT_TRUE(second.err.contains("already runs")) << second.err.toStdString();

    // A new publication shows after a reload: the receipts answer its revision.
    publication.revision = Uuid::random();
    // A receipt is read against a publication, so receipts of the old revision no longer answer
    // the new one until the host redraws.
    store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(publication.toJson()));
    EXPECT_EQ(run({"reload"}).status, 0);
    EXPECT_TRUE(test::eventually([&] {
        for (int slot = 0; slot < 4; ++slot)
            if (!store.readReceipt(slot, publication))
                return false;
        return true;
    }));
    // The windows are unchanged after the reload: same places, sides and slots.
    EXPECT_EQ(readings(host.processId()), expected);

    // Placed from the command line, moved, removed.
    EXPECT_EQ(run({"add", "PellowmarGallerySlot9", "--family", "large", "--at", "900,100"}).status, 0);
    EXPECT_TRUE(test::eventually([&] { return readings(host.processId()).count({900, 100}) == 1; }));
    // Slot9 reads as slot 8, and its large window has a side of 344.
    EXPECT_EQ((readings(host.processId())[{900, 100}]), std::make_pair(344, 8));
    // The added widget is number 5, after ids 1 to 4 from the file; removing it must restore the
    // first four windows.
    EXPECT_EQ(run({"remove", "5"}).status, 0);
    EXPECT_TRUE(test::eventually([&] { return readings(host.processId()) == expected; }));
}

TEST_F(WidgetHostDisplay, NoBusDaemonIsLeftBehindWithoutASessionBus)
{
    // With no session bus address, the host is left to manage without one.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    writeFileAtomically(dir / "config" / "pellowmar-widget-host" / "widgets.json",
        R"({"widgets":[{"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":100,"y":120}]})");
    QProcess& host = start({});
    // A window appearing shows the host got through start-up before it is ended.
    ASSERT_TRUE(test::eventually([&] { return !hostWindows(connection, host.processId()).empty(); }))
        << host.readAllStandardError().toStdString();
    // SIGTERM, not a kill, so the host shuts down as it normally would.
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(10000));
    // Only what the host started carries its private runtime folder: the
    // session's own buses (an accessibility bus a keyring prompt started, say)
    // are not the host's to end.
    const QStringList left = processesWithEnvironment("XDG_RUNTIME_DIR=" + environment.value("XDG_RUNTIME_DIR").toLocal8Bit());
    EXPECT_FALSE(left.contains("dbus-launch") || left.contains("dbus-daemon")) << left.join(' ').toStdString();
}

// Saves the whole display when PELLOWMAR_SCREENSHOTS names a folder, for a
// person to look at.
void screenshot(const std::string& display, const std::string& name)
{
    // ImageMagick's `import` grabs the root window of the given display into a PNG. Nothing
    // happens unless the variable is set.
    if (const char* folder = std::getenv("PELLOWMAR_SCREENSHOTS"))
        test::runToEnd({"import", "-window", "root", std::string(folder) + "/" + name + ".png"}, {{"DISPLAY", display}});
}

// The desktop's language for the host ("de_DE"), whatever the session says.
test::Environment speaking(const std::string& locale)
{
    // LC_ALL and LC_MESSAGES are set empty, which the C library treats as unset, so they cannot
    // override LANGUAGE and LANG.
    return {{"LANGUAGE", locale}, {"LANG", locale + ".UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}};
}

class WidgetHostDesk : public WidgetHostDisplay {
protected:
    void SetUp() override
    {
        WidgetHostDisplay::SetUp();
        // An empty DISPLAY means there is no X session, so the rest of the setup and the test are
        // skipped.
        ASSERT_FALSE(display.empty()) << "no DISPLAY: run under the test X session";
        ASSERT_TRUE(test::waitForWindowManager(display));
        windowSystem = openX11WindowSystem();
    }
    // DISPLAY is read when the fixture is built, with an empty string when it is unset.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    std::unique_ptr<WindowSystem> windowSystem;
};

TEST_F(WidgetHostDesk, galleryAddsOneToNineAsATidyGridWhoseTilesReadTheirNumbers)
{
    test::WidgetHostDesktop desktop(test::publicationOn({3, 3}));
    desktop.startHost(display, {}, speaking("en_US"));
    // An empty string means all nine were added, and otherwise it says what went wrong.
    ASSERT_EQ(desktop.addWidgetsFromTheGallery(0, display, 9), "") << desktop.hostLogs();
    screenshot(display, "gallery-grid");

    const auto widgets = desktop.listedPlacements(0, display);
    ASSERT_EQ(widgets.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(widgets[std::size_t(i)].slot, i);
        EXPECT_EQ(widgets[std::size_t(i)].side, test::smallWidgetSide);
        // Tiles are 180 points apart in rows of three. For example, i = 5 lies in column 2, row 1:
        // 360 right of the first tile and 180 below it.
        EXPECT_EQ(widgets[std::size_t(i)].at, (widgets.front().at + Point {(i % 3) * 180.0, (i / 3) * 180.0}));
    }
    EXPECT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();
}

// On a display at scale 2 the host works in points, the mouse in pixels: 03 of
// 01 02 03 / 04, dropped about 20 pixels off the place right of 04, snaps to
// it, a gallery gap (16 points, 32 pixels) from 04 and below 02.
TEST_F(WidgetHostDesk, aRoughDragSnapsBesideANeighbourAtScaleTwo)
{
    test::WidgetHostDesktop desktop(test::publicationOn({2, 2}));
    // Four small widgets in rows of three from 8,8: 01 02 03 on top and 04 below.
    const auto added = test::gridPlacements({0, 1, 2, 3}, 3, test::smallWidgetSide, Point {8, 8});
    desktop.startHost(display, added, {{"QT_SCALE_FACTOR", "2"}});
    ASSERT_TRUE(test::eventually([&] { return hostWindows(connection, desktop.hostProcesses()[0]).size() == 4; }))
        << desktop.hostLogs();

    const double half = test::smallWidgetSide / 2.0;
    // The grip is the centre of widget 03, in points times two because the mouse moves in pixels.
    const Point grip {(added[2].at.x + half) * 2, (added[2].at.y + half) * 2};
    // The target place lies one tile step, 180 points, to the right of 04.
    const Point place {added[3].at.x + 180, added[3].at.y};
    // The drop point is the place's centre in pixels, moved 18 right and 14 up, about 23 pixels
    // away.
    ASSERT_TRUE(test::dragWithTheMouse(display, grip, Point {(place.x + half) * 2 + 18, (place.y + half) * 2 - 14}));
    // The listed placement must equal `place` exactly, which only snapping gives.
    EXPECT_TRUE(test::eventually([&] { return desktop.listedPlacements(0, display)[2].at == place; }))
        << desktop.hostLogs();
    const auto dragged = [&] {
        for (const HostWindow& window : hostWindows(connection, desktop.hostProcesses()[0]))
            if (window.geometry == QRect(int(place.x) * 2, int(place.y) * 2, 328, 328))
                return true;
        return false;
    };
    EXPECT_TRUE(test::eventually(dragged)) << "the window did not follow to its snapped place";
    screenshot(display, "snapped-at-scale-two");
}

struct RefusedDragLanguage {
    const char* code;
    // The title the host's box has in this language.
    const char* boxTitle;
};

// gtest uses this to print the parameter as its language code.
void PrintTo(const RefusedDragLanguage& language, std::ostream* out)
{
    *out << language.code;
}

class WidgetHostRefusedDrag : public WidgetHostDesk, public ::testing::WithParamInterface<RefusedDragLanguage> {};

// A widget file at the size limit, as a script may leave it: the 64 widgets the
// host shows stand at 0,0, the rest of the file is widgets it does not show. A
// widget dragged away would make the file larger than the host reads back:
// the window goes back to 0,0, the file stays as it was, and a box says why.
TEST_P(WidgetHostRefusedDrag, goesBackAndTheHostSaysWhy)
{
    const RefusedDragLanguage& language = GetParam();
    const auto file = dir / "config" / "pellowmar-widget-host" / "widgets.json";
    // The file is written at exactly the size limit.
    writeFileAtomically(file, test::compactWidgetFileOfSize(WidgetCollection::maxFileBytes));
    // The bytes are kept so the end of the test can check that the file is unchanged.
    const std::string before = readFile(file);
    for (const auto& [name, value] : speaking(language.code))
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    QProcess& host = start({});
    const QRect saved(0, 0, test::smallWidgetSide, test::smallWidgetSide);
    // Only small square windows count, which leaves out the message box.
    const auto widgetFrames = [&] {
        std::vector<QRect> frames;
        for (const HostWindow& window : hostWindows(connection, host.processId()))
            if (window.geometry.width() == test::smallWidgetSide && window.geometry.height() == test::smallWidgetSide)
                frames.push_back(window.geometry);
        return frames;
    };
    // All maxWidgets shown widgets must stand at 0,0 before the drag, stacked on one another.
    ASSERT_TRUE(test::eventually([&] { return widgetFrames() == std::vector<QRect>(WidgetCollection::maxWidgets, saved); }))
        << host.readAllStandardError().toStdString();

    // The drag starts inside the stacked windows at 0,0 and drops 600 pixels right and 400 down.
    ASSERT_TRUE(test::dragWithTheMouse(display, Point {82, 82}, Point {682, 482}));
    const auto boxShown = [&] {
        const auto titles = windowTitles(connection, host.processId());
        return std::find(titles.begin(), titles.end(), language.boxTitle) != titles.end();
    };
    ASSERT_TRUE(test::eventually(boxShown)) << host.readAllStandardError().toStdString();
    // After the refusal, every frame must be back at 0,0.
    EXPECT_TRUE(test::eventually([&] { return widgetFrames() == std::vector<QRect>(WidgetCollection::maxWidgets, saved); }))
        << "a widget stayed where it was dropped";
    screenshot(display, std::string("refused-drag-") + language.code);
    // The file must be byte for byte as it was.
    EXPECT_EQ(readFile(file), before);
    // The sizes are in the host's log.
    host.terminate();
    // The log is read only after the host has ended, so all of it is there.
    ASSERT_TRUE(host.waitForFinished(20000));
    const QByteArray log = host.readAllStandardError();
    EXPECT_TRUE(log.contains("bytes the host reads")) << log.toStdString();
}

// NamedByContent names each instance of the suite.
INSTANTIATE_TEST_SUITE_P(Languages, WidgetHostRefusedDrag,
    ::testing::Values(RefusedDragLanguage {"zh_CN", "pellowmar 小组件"}, RefusedDragLanguage {"ja_JP", "ペロウマー ウィジェット"},
        RefusedDragLanguage {"en_US", "pellowmar Widgets"}),
    test::NamedByContent());

struct DeskLanguage {
    const char* code;
    const char* editorTitle;
    const char* galleryTitle;
};

void PrintTo(const DeskLanguage& language, std::ostream* out)
{
    *out << language.code;
}

class WidgetHostDeskLanguages : public WidgetHostDesk, public ::testing::WithParamInterface<DeskLanguage> {};

TEST_P(WidgetHostDeskLanguages, menuEditsRemovesAndOpensTheGalleryAndTheEditorRedrawsInGrey)
{
    const DeskLanguage& language = GetParam();
    const PublishedDesktop publication = test::publicationOn({1, 2});
    test::WidgetHostDesktop desktop(publication);
    const std::vector<test::WidgetPlacement> widgets {{0, test::smallWidgetSide, {100, 120}}, {1, test::smallWidgetSide, {300, 120}}};
    desktop.startHost(display, widgets, speaking(language.code));
    // An empty string means both widgets showed.
    ASSERT_EQ(test::waitForWidgets(*windowSystem, widgets), "") << desktop.hostLogs();
    // The first receipt's date is kept to detect a later request.
    const auto firstReceipt = desktop.store().readReceipt(0, publication);
    ASSERT_TRUE(firstReceipt);
    // Returns the pixels of the first widget's 164 square window at 100,120, or a null image while
    // that window is not found.
    const auto pictureOfFirst = [&] {
        for (const HostWindow& window : hostWindows(connection, desktop.hostProcesses()[0]))
            if (window.geometry == QRect(100, 120, 164, 164))
                return window.pixels;
        return QImage();
    };
    EXPECT_FALSE(pictureOfFirst().allGray());
    const std::string code = language.code;
    // The mouse goes to y 200, within both widgets (y 120 to 284). x 180 lands in the first widget
    // and x 380 in the second. A right-click opens the menu, which is waited for by class.
    const auto openMenuOf = [&](int x) {
        ASSERT_TRUE(test::xdotool(display, {"mousemove", std::to_string(x), "200", "click", "3"}));
        ASSERT_TRUE(test::waitForWindow(display, {"--class", "^pellowmar-widget-host$"})) << "no menu";
    };

    // Right-click, the first item: the editor, built from the intent.
    openMenuOf(180);
    screenshot(display, "menu-" + code);
    // Down highlights the first item and Return picks it.
    ASSERT_TRUE(test::xdotool(display, {"key", "Down", "Return"}));
    // Polls until one of the host's windows has this title.
    const auto shows = [&](const std::string& title) {
        return test::eventually([&] {
            const auto titles = windowTitles(connection, desktop.hostProcesses()[0]);
            return std::find(titles.begin(), titles.end(), title) != titles.end();
        });
    };
    ASSERT_TRUE(shows(language.editorTitle)) << "no editor";
    screenshot(display, "editor-" + code);
    // "Always full colour" off, Return for "Done": the widget's timeline is
    // asked again (a new receipt) and drawn without colour.
    ASSERT_TRUE(test::xdotool(display, {"key", "space", "Return"}));
    EXPECT_TRUE(test::eventually([&] { return pictureOfFirst().allGray(); })) << desktop.hostLogs();
    EXPECT_TRUE(test::eventually([&] {
        const auto receipt = desktop.store().readReceipt(0, publication);
        // A strictly later date shows a new receipt was written.
        return receipt && receipt->date.referenceSeconds() > firstReceipt->date.referenceSeconds();
    }));
    // The last tab-separated field of the first listed widget is its configuration as JSON.
    EXPECT_EQ(desktop.listedWidgets(0, display).front().substr(desktop.listedWidgets(0, display).front().rfind('\t') + 1),
        R"({"alwaysFullColor":false})");

    // The second item of the second widget's menu removes it.
    openMenuOf(380);
    // Two Downs reach the second item, which removes the widget.
    ASSERT_TRUE(test::xdotool(display, {"key", "Down", "Down", "Return"}));
    EXPECT_TRUE(test::eventually([&] { return desktop.listedWidgets(0, display).size() == 1; }));

    // The last item opens the gallery.
    openMenuOf(180);
    // Up from no highlight reaches the last item.
    ASSERT_TRUE(test::xdotool(display, {"key", "Up", "Return"}));
    ASSERT_TRUE(shows(language.galleryTitle)) << "no gallery";
    screenshot(display, "gallery-" + code);
    // Escape closes the gallery.
    ASSERT_TRUE(test::xdotool(display, {"key", "Escape"}));
}

INSTANTIATE_TEST_SUITE_P(Languages, WidgetHostDeskLanguages,
    ::testing::Values(DeskLanguage {"zh_CN", "编辑小组件", "pellowmar 小组件"},
        DeskLanguage {"en_US", "Edit Widget", "pellowmar Widgets"},
        DeskLanguage {"de_DE", "Widget bearbeiten", "pellowmar-Widgets"}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
