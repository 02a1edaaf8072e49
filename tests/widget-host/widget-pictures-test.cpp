// The host's widgets while their pictures are being drawn, as they are for
// seconds with costly scene pictures: the control socket answers at once, a
// widget shows what it showed before until its new picture comes, a newer
// picture wins over an older one, a picture is drawn once for each change of
// what it shows, and the host's end waits for none. The real extension draws
// over a published desktop, each drawing held at a gate on its worker until
// the test lets it go.
#include "base/file.h"
#include "base/json.h"
#include "platform/widget-host-socket.h"
#include "store/shared-store.h"
#include "tests/store/store-fixture.h"
#include "tests/support/async-test.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/drawing-gate.h"
#include "tests/widget-host/forwarding-extension.h"
#include "tests/widget-host/manual-host-clock.h"
#include "tests/widget-host/real-extension.h"
#include "tests/widgets/published-content.h"
#include "text/language-preference.h"
#include "text/ui-language.h"
#include "widget-host/host-desk.h"
#include "widget-host/picture-drawing.h"
#include "widget-host/widget-host-server.h"
#include "widget-host/widget-rendering.h"
#include "widget-host/widget-window.h"

#include <QJsonArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pellowmar {
namespace {

// The real extension, each drawing held at the gate first.
class GatedExtension : public test::ForwardingExtension {
public:
    GatedExtension(const WidgetExtension& real, test::DrawingGate& gate)
        : ForwardingExtension(real)
        , gate_(gate)
    {
    }
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override
    {
        gate_.hold();
        return ForwardingExtension::render(entry, displaySize, devicePixelRatio);
    }

private:
    test::DrawingGate& gate_;
};

constexpr int smallSide = 164;

class WidgetPictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
        folder = test::writePublishedContent(store, publication);
    }
    void TearDown() override
    {
        server.reset();
        gate.releaseAll();
        test::waitForDrawingsToEnd();
        test::drainEvents();
        EXPECT_EQ(gate.onGuiThread, 0) << "the host drew a picture on its GUI thread";
        // The container is the whole program's: the other tests find it empty.
        for (const auto& entry : std::filesystem::directory_iterator(store.root()))
            std::filesystem::remove_all(entry.path());
        UILanguage::setCurrent(language);
    }

    // Starts the host with the numbered widgets 01 up to `count`, in rows of three.
    void start(int count, HostClock& clock)
    {
        QJsonArray widgets;
        for (int n = 0; n < count; ++n)
            widgets.append(QJsonObject {{"id", n + 1}, {"kind", QStringLiteral("PellowmarGallerySlot%1").arg(n + 1)},
                {"family", "small"}, {"x", 20 + n % 3 * 180}, {"y", 20 + n / 3 * 180}});
        writeFileAtomically(dir / "widgets.json", QJsonDocument(QJsonObject {{"widgets", widgets}}).toJson().toStdString());
        server = std::make_unique<WidgetHostServer>(plugin, ConfigurationIntents {}, dir / "widgets.json", clock);
        ASSERT_TRUE(server->start().isEmpty());
    }
    WidgetWindow* window(int id) const { return server->desk().window(id); }
    // How many of `widgets` pictures are drawn at once; the others wait.
    static int drawnAtOnce(int widgets) { return std::min(widgets, PictureDrawing::mostWantedAtOnce()); }
    // Whether every one of the first `count` widgets shows the picture last asked for.
    bool drawn(int count) const
    {
        for (int id = 1; id <= count; ++id)
            if (!window(id) || window(id)->isDrawingPicture() || window(id)->picture().isNull())
                return false;
        return true;
    }

    QJsonObject ask(const QJsonObject& request)
    {
        if (asker.state() != QLocalSocket::ConnectedState) {
            asker.connectToServer(widgetHostSocketPath());
            EXPECT_TRUE(asker.waitForConnected(10000)) << asker.errorString().toStdString();
        }
        asker.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
        asker.flush();
        // The limit only bounds a broken run.
        EXPECT_TRUE(test::runUntil([&] { return asker.canReadLine(); }, std::chrono::seconds(60)));
        return QJsonDocument::fromJson(asker.readLine()).object();
    }

    // The app publishes `published`, then asks for a reload: a second after
    // the last one, when the desk runs it at once.
    void republish(const PublishedDesktop& published, test::ManualHostClock& clock)
    {
        store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(published.toJson()));
        reload(clock);
    }
    void reload(test::ManualHostClock& clock)
    {
        clock.advance(std::chrono::seconds(1));
        ASSERT_TRUE(server->control().answer(QJsonObject {{"request", "reloadAllTimelines"}}).value("ok").toBool());
        // The desk follows once the answer is out.
        clock.advance(std::chrono::milliseconds(0));
    }
    // The drawings asked in all, once every widget has its picture.
    int drawingsWhenDrawn(int count)
    {
        EXPECT_TRUE(test::runUntil([&] { return drawn(count); }));
        return gate.arrived();
    }
    // The slots whose widgets show the scene slot 0 shows.
    int slotsShowingTheSceneOfSlotZero(const PublishedDesktop& published) const
    {
        const auto bySlot = published.sceneBySlot();
        int count = 0;
        for (const auto& [slot, scene] : bySlot)
            count += scene == bySlot.at(0);
        return count;
    }

    const WidgetExtension& real = test::realExtension();
    // The host follows the widgets' language, which a test changes.
    const UILanguage language = UILanguage::current();
    test::DrawingGate gate;
    GatedExtension plugin {real, gate};
    test::TempDir dir;
    test::ScopedEnv runtime {"XDG_RUNTIME_DIR", (dir / "runtime").string()};
    const SharedStore store = SharedStore::appGroup();
    PublishedDesktop publication = test::publicationOn({3, 3});
    std::filesystem::path folder;
    std::unique_ptr<WidgetHostServer> server;
    QLocalSocket asker;
};

TEST_F(WidgetPictures, TheSocketAnswersWhileNinePicturesAreBeingDrawn)
{
    start(9, systemHostClock());
    // As many as the host draws at once are under way, the others wait.
    ASSERT_TRUE(gate.waitForArrived(drawnAtOnce(9)));

    EXPECT_EQ(ask({{"request", "configurations"}}).value("widgets").toArray().size(), 9);
    const QJsonObject added = ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"family", "small"},
        {"position", QJsonObject {{"x", 560}, {"y", 20}}}});
    EXPECT_TRUE(added.value("ok").toBool()) << QJsonDocument(added).toJson().toStdString();
    EXPECT_EQ(ask({{"request", "reloadAllTimelines"}}), (QJsonObject {{"ok", true}}));
    EXPECT_EQ(ask({{"request", "configurations"}}).value("widgets").toArray().size(), 10);
    EXPECT_EQ(gate.finished(), 0) << "an answer waited for a picture";

    // Once drawn, every widget shows its picture, each drawn once: the reload
    // asked meanwhile changed nothing they show.
    gate.releaseAll();
    EXPECT_EQ(drawingsWhenDrawn(10), 10);
}

TEST_F(WidgetPictures, APictureIsDrawnOnceForEachChangeOfWhatItShows)
{
    gate.releaseAll();
    test::ManualHostClock clock;
    start(9, clock);
    int drawings = drawingsWhenDrawn(9);
    EXPECT_EQ(drawings, 9);

    // A reload that changes nothing a widget shows draws nothing.
    reload(clock);
    EXPECT_EQ(drawingsWhenDrawn(9), drawings);

    // Slot 0's scene picture rewritten in place: the widgets showing it.
    const std::filesystem::path picture = folder / "Design" / ("scene-" + std::to_string(publication.sceneBySlot().at(0)) + ".png");
    const auto changedAt = std::filesystem::last_write_time(picture);
    QImage other(300, 300, QImage::Format_RGB32);
    other.fill(Qt::darkCyan);
    ASSERT_TRUE(other.save(QString::fromStdString(picture.string())));
    std::filesystem::last_write_time(picture, changedAt + std::chrono::seconds(2));
    reload(clock);
    drawings += slotsShowingTheSceneOfSlotZero(publication);
    EXPECT_EQ(drawingsWhenDrawn(9), drawings);

    // Slots 0 and 1 trade their scenes: those two.
    PublishedDesktop traded = publication;
    traded.widgetOrder = std::vector<std::int64_t> {1, 0, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_NE(traded.sceneBySlot().at(0), publication.sceneBySlot().at(0));
    republish(traded, clock);
    drawings += 2;
    EXPECT_EQ(drawingsWhenDrawn(9), drawings);

    // Another language, another content version: every widget.
    store.savePreferences(real.interfaceLanguage() == "ja" ? LanguagePreference::ko : LanguagePreference::ja);
    reload(clock);
    drawings += 9;
    EXPECT_EQ(drawingsWhenDrawn(9), drawings);
    test::writePublishedContent(store, traded, "0123abcdef");
    reload(clock);
    drawings += 9;
    EXPECT_EQ(drawingsWhenDrawn(9), drawings);
}

// The host writes a widget's receipt when it asks the widget's timeline, and
// draws the widget's new picture after that: the app compares the pictures
// with their scenes only once the host says every one is drawn. The host says
// so neither while a reload waits for its turn nor while a picture is drawn.
TEST_F(WidgetPictures, SaysItsWidgetsAreDrawnOnlyOnceEachShowsWhatItWasLastAskedFor)
{
    test::ManualHostClock clock;
    start(2, clock);
    const auto showing = [&] {
        const QJsonObject answer = server->control().answer(QJsonObject {{"request", "configurations"}});
        EXPECT_EQ(answer.value("process").toInteger(), QCoreApplication::applicationPid());
        return std::pair(answer.value("shown").toBool(), answer.value("drawn").toBool());
    };
    ASSERT_TRUE(gate.waitForArrived(2));
    EXPECT_EQ(showing(), std::pair(false, false));
    gate.release(0);
    gate.release(1);
    ASSERT_TRUE(test::runUntil([&] { return drawn(2); }));
    EXPECT_EQ(showing(), std::pair(true, true));

    // Slots 0 and 1 trade their scenes: from the answer to the reload until
    // both new pictures are on the screen, the widgets show but are not drawn.
    PublishedDesktop traded = publication;
    traded.widgetOrder = std::vector<std::int64_t> {1, 0, 2, 3, 4, 5, 6, 7, 8};
    store.writeStateFile(SharedStore::publishedDesktopName, dumpJson(traded.toJson()));
    ASSERT_TRUE(server->control().answer(QJsonObject {{"request", "reloadAllTimelines"}}).value("ok").toBool());
    EXPECT_EQ(showing(), std::pair(true, false)) << "a reload not begun yet";
    clock.advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(gate.waitForArrived(4));
    EXPECT_EQ(showing(), std::pair(true, false)) << "two pictures being drawn";
    gate.release(2);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(1));
    EXPECT_EQ(showing(), std::pair(true, false)) << "one picture being drawn";
    gate.release(3);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(0));
    EXPECT_EQ(showing(), std::pair(true, true));

    // Asked again within a second, the reload waits for that second to be
    // over: not drawn meanwhile, although nothing is being drawn.
    ASSERT_TRUE(server->control().answer(QJsonObject {{"request", "reloadAllTimelines"}}).value("ok").toBool());
    clock.advance(std::chrono::milliseconds(0));
    EXPECT_EQ(showing(), std::pair(true, false));
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(showing(), std::pair(true, true)) << "a reload that changed no picture";
}

struct Supersession {
    const char* name;
    bool olderEndsFirst;
};

class NewerWidgetPicture : public WidgetPictures, public ::testing::WithParamInterface<Supersession> {};

// Slot 0 shows one scene, then another while that one is drawn, then a third
// while both are: it shows the first until the third comes, never the second.
TEST_P(NewerWidgetPicture, IsShownWhicheverDrawingEndsFirst)
{
    test::ManualHostClock clock;
    start(1, clock);
    gate.release(0);
    ASSERT_TRUE(test::runUntil([&] { return drawn(1); }));
    const QImage first = window(1)->picture();

    PublishedDesktop second = publication;
    second.widgetOrder = std::vector<std::int64_t> {1, 0, 2, 3, 4, 5, 6, 7, 8};
    republish(second, clock);
    ASSERT_TRUE(gate.waitForArrived(2));
    EXPECT_EQ(window(1)->picture(), first) << "while its new picture is drawn, a widget shows what it showed";
    PublishedDesktop third = publication;
    third.widgetOrder = std::vector<std::int64_t> {2, 1, 0, 3, 4, 5, 6, 7, 8};
    republish(third, clock);
    ASSERT_TRUE(gate.waitForArrived(3));
    const std::int64_t thirdScene = third.sceneBySlot().at(0);
    ASSERT_NE(thirdScene, second.sceneBySlot().at(0));
    ASSERT_NE(thirdScene, publication.sceneBySlot().at(0));
    // In the format of the window's pixels, which hold the pictures shown.
    const QImage newest
        = renderWidgetEntry(real, WidgetEntry {0, 0, thirdScene, true}, QSizeF(smallSide, smallSide), window(1)->devicePixelRatio())
              .image.convertToFormat(first.format());

    gate.release(GetParam().olderEndsFirst ? 1 : 2);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(1));
    EXPECT_EQ(window(1)->picture(), GetParam().olderEndsFirst ? first : newest);
    EXPECT_EQ(window(1)->isDrawingPicture(), GetParam().olderEndsFirst);
    gate.release(GetParam().olderEndsFirst ? 2 : 1);
    ASSERT_TRUE(test::waitUntilOnlyHeldDrawingsRun(0));
    EXPECT_EQ(window(1)->picture(), newest);
    EXPECT_FALSE(window(1)->isDrawingPicture());
}

INSTANTIATE_TEST_SUITE_P(Orders, NewerWidgetPicture,
    ::testing::Values(Supersession {"olderEndsFirst", true}, Supersession {"newerEndsFirst", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WidgetPictures, TheHostsEndWaitsForNoPicture)
{
    start(9, systemHostClock());
    ASSERT_TRUE(gate.waitForArrived(drawnAtOnce(9)));
    server.reset();
    EXPECT_EQ(gate.finished(), 0) << "the end waited for a picture";
    // The widgets waiting their turn are never drawn.
    gate.releaseAll();
    test::waitForDrawingsToEnd();
    test::drainEvents();
    EXPECT_EQ(gate.arrived(), drawnAtOnce(9));
}

} // namespace
} // namespace pellowmar
