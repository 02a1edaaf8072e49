// The host program on a real X11 desktop: its windows, where they stand, what
// they show, and how a reload after a new publication redraws them.
#include "detection/tile-reading.h"
#include "base/json.h"
#include "store/widget-receipt.h"
#include "tests/store/store-fixture.h"
#include "tests/support/child-processes.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"
#include "tests/widgets/published-content.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace pellowmar {
namespace {

struct HostWindow {
    QRect geometry; // root coordinates
    QImage pixels;
};

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr), &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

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
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::vector<HostWindow> found;
    for (xcb_window_t window : cardinals(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW)) {
        const auto pids = cardinals(c, window, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
        if (pids.size() != 1 || pids[0] != pid || wmClass(c, window) != "dev.pellowmar.widget-host")
            continue;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr), &std::free);
        if (!geometry || !origin)
            continue;
        HostWindow host {QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height), {}};
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(c,
                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width, geometry->height, ~0u),
                nullptr),
            &std::free);
        if (image && image->depth == 24) {
            const QImage view(xcb_get_image_data(image.get()), geometry->width, geometry->height,
                geometry->width * 4, QImage::Format_RGB32);
            host.pixels = view.copy();
        }
        found.push_back(std::move(host));
    }
    return found;
}

// Processes of this user whose environment names `display`, by program name.
QStringList processesOnDisplay(const QString& display)
{
    QStringList found;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile environ("/proc/" + pid + "/environ");
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        if (!environ.readAll().split('\0').contains("DISPLAY=" + display.toLocal8Bit()))
            continue;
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
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
        environment.insert("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN);
        connection = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(connection), 0);
    }
    void TearDown() override
    {
        if (connection)
            xcb_disconnect(connection);
    }

    QProcess& start(const QStringList& arguments) { return programs.start(arguments); }
    test::ChildProcesses::Outcome run(const QStringList& arguments) { return programs.run(arguments); }

    // Slot read from each window, keyed by its top-left corner.
    std::map<std::pair<int, int>, std::pair<int, int>> readings(qint64 pid)
    {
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
    QProcessEnvironment& environment = programs.environment;
    xcb_connection_t* connection = nullptr;
};

TEST_F(WidgetHostDisplay, FourWidgetsShowTheirSlotsAndRedrawAfterAReload)
{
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
    const std::map<std::pair<int, int>, std::pair<int, int>> expected {
        {{100, 120}, {164, 0}}, {{300, 120}, {164, 1}}, {{100, 400}, {344, 2}}, {{500, 400}, {164, 3}}};
    std::map<std::pair<int, int>, std::pair<int, int>> seen;
    EXPECT_TRUE(test::eventually([&] { return (seen = readings(host.processId())) == expected; }))
        << "windows seen: " << seen.size() << "; host said: " << host.readAllStandardError().toStdString();
    for (int slot = 0; slot < 4; ++slot) {
        const auto receipt = store.readReceipt(slot, publication);
        ASSERT_TRUE(receipt) << slot;
        EXPECT_EQ(receipt->width, slot == 2 ? 344 : 164);
    }

    // The control socket is private to the user.
    struct stat socketStatus {};
    ASSERT_EQ(::stat((dir / "runtime" / "pellowmar-widget-host.sock").c_str(), &socketStatus), 0);
    EXPECT_EQ(socketStatus.st_mode & 0777, 0600u);

    // A second host refuses to start and says why.
    const auto second = run({});
    EXPECT_NE(second.status, 0);
    EXPECT_TRUE(second.err.contains("already runs")) << second.err.toStdString();

    // A new publication shows after a reload: the receipts answer its revision.
    publication.revision = Uuid::random();
    store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(publication.toJson()));
    EXPECT_EQ(run({"reload"}).status, 0);
    EXPECT_TRUE(test::eventually([&] {
        for (int slot = 0; slot < 4; ++slot)
            if (!store.readReceipt(slot, publication))
                return false;
        return true;
    }));
    EXPECT_EQ(readings(host.processId()), expected);

    // Placed from the command line, moved, removed.
    EXPECT_EQ(run({"add", "PellowmarGallerySlot9", "--family", "large", "--at", "900,100"}).status, 0);
    EXPECT_TRUE(test::eventually([&] { return readings(host.processId()).count({900, 100}) == 1; }));
    EXPECT_EQ((readings(host.processId())[{900, 100}]), std::make_pair(344, 8));
    EXPECT_EQ(run({"remove", "5"}).status, 0);
    EXPECT_TRUE(test::eventually([&] { return readings(host.processId()) == expected; }));
}

TEST_F(WidgetHostDisplay, NoBusDaemonIsLeftBehindWithoutASessionBus)
{
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    writeFileAtomically(dir / "config" / "pellowmar-widget-host" / "widgets.json",
        R"({"widgets":[{"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":100,"y":120}]})");
    QProcess& host = start({});
    ASSERT_TRUE(test::eventually([&] { return !hostWindows(connection, host.processId()).empty(); }))
        << host.readAllStandardError().toStdString();
    host.terminate();
    ASSERT_TRUE(host.waitForFinished(10000));
    const QStringList left = processesOnDisplay(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    EXPECT_FALSE(left.contains("dbus-launch") || left.contains("dbus-daemon")) << left.join(' ').toStdString();
}

} // namespace
} // namespace pellowmar
