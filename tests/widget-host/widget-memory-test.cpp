// What the host holds for its widgets, read from the allocator in this
// process: nine widgets showing scenes on the real extension, drawing
// offscreen. A widget needs its picture once, at its own size; the full tiles and the
// scene pictures they are drawn from must not stay behind, neither while the
// widgets show nor after they are gone.
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/async-test.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/drawing-gate.h"
#include "tests/widgets/published-content.h"
#include "widget-host/extension-loader.h"
#include "widget-host/host-desk.h"
#include "widget-host/widget-host-control.h"
#include "widget-host/widget-window.h"

#include <QApplication>
#include <QPluginLoader>

#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace pellowmar {
namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

// Bytes handed out by the allocator and not yet freed, in every arena and in
// mappings of their own.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

class WidgetMemoryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        data = new test::TempDir;
        ::setenv("XDG_DATA_HOME", data->path().c_str(), 1);
        // Unless another build's plug-in is named, to hold it to the same bound.
        ::setenv("PELLOWMAR_WIDGETS_PLUGIN", PELLOWMAR_WIDGETS_PLUGIN, 0);
        static int argc = 1;
        static char name[] = "widget-memory-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        loaded = new LoadedExtension(loadWidgetExtension());
        // A 3 x 3 published with a picture for each scene, as the app leaves
        // the group container before it plays.
        test::writePublishedContent(SharedStore::appGroup(), test::publicationOn({3, 3}));
    }

    int add(int slot)
    {
        const QJsonObject reply = control.answer(QJsonObject {{"request", "add"},
            {"kind", QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1)}, {"family", "small"},
            {"position", QJsonObject {{"x", 40 + slot % 3 * 180}, {"y", 120 + slot / 3 * 180}}}});
        EXPECT_TRUE(reply.value("ok").toBool()) << reply.value("error").toString().toStdString();
        return reply.value("id").toInt();
    }
    void remove(int id)
    {
        EXPECT_TRUE(control.answer(QJsonObject {{"request", "remove"}, {"id", id}}).value("ok").toBool());
    }

    // Shown with their pictures drawn, and painted, as on a desktop; the
    // drawings' workers done.
    void settle(const std::vector<int>& ids = {})
    {
        EXPECT_TRUE(test::runUntil([&] {
            for (int id : ids)
                if (!desk->window(id) || desk->window(id)->isDrawingPicture())
                    return false;
            return true;
        }));
        test::waitForDrawingsToEnd();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    static inline test::TempDir* data = nullptr;
    static inline LoadedExtension* loaded = nullptr;
    test::TempDir dir;
    std::unique_ptr<HostDesk> desk;
    WidgetHostControl control {*loaded->extension, {}, dir / "widgets.json",
        {[this] { desk->syncWindows(); }, [this] { desk->reloadAllTimelines(); }, [this](auto shape) { desk->showGallery(shape); }}};
};

TEST_F(WidgetMemoryTest, NineWidgetsKeepLittleMoreThanTheirPicturesAndGiveItBack)
{
    desk = std::make_unique<HostDesk>(*loaded->extension, ConfigurationIntents::fromMetadata(loaded->metadata), control);
    // What any first widget loads once for all (the catalog, fonts, the
    // window system's resources) is not what a widget keeps: one is shown and
    // removed before the heap is read.
    const int first = add(0);
    settle({first});
    remove(first);
    settle();
    const double before = heapInUse();

    std::vector<int> ids;
    for (int slot = 0; slot < 9; ++slot)
        ids.push_back(add(slot));
    settle(ids);
    for (int slot = 0; slot < 9; ++slot) {
        const WidgetWindow* window = desk->window(ids[std::size_t(slot)]);
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->picture().isNull());
        // A receipt is left only for a widget that shows its scene.
        ASSERT_TRUE(std::filesystem::exists(SharedStore::appGroup().receiptURL(slot))) << slot;
    }
    const double shown = heapInUse();
    // Each widget keeps its picture once, at the pixels it is drawn at (a
    // 164-point picture is 105 KiB), in its window's buffer, and a little
    // bookkeeping: a second copy of the nine pictures, or any full tile
    // (2.25 MiB) or scene picture left behind, is beyond this.
    const qreal ratio = desk->window(ids.front())->devicePixelRatio();
    const double side = std::ceil(hostFamilySide(HostFamily::small) * ratio);
    const double pictures = 9 * side * side * 4;
    EXPECT_LT(shown - before, pictures + 0.5 * mebibyte)
        << "nine pictures of " << pictures / mebibyte << " MiB took " << (shown - before) / mebibyte << " MiB";

    for (int id : ids)
        remove(id);
    settle();
    EXPECT_LT((heapInUse() - before) / mebibyte, 0.5);
}

} // namespace
} // namespace pellowmar
