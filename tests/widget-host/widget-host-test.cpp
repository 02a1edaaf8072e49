// The host's widget file, control requests and command line, with a small
// stand-in for the extension.
#include "widget-host/configuration-intents.h"
#include "widget-host/gallery-placement.h"
#include "widget-host/gallery-search.h"
#include "widget-host/host-command-line.h"
#include "widget-host/host-desktop-entry.h"
#include "widget-host/json-member-elements.h"
#include "widget-host/screen-placement.h"
#include "widget-host/widget-collection.h"
#include "widget-host/widget-host-control.h"
#include "widget-host/widget-snap.h"
#include "widget-host/widget-spot.h"
#include "widgets/widget-extension-interface.h"

#include "text/ui-language.h"

#include "base/file.h"
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"
#include "tests/widget-host/unsaveable-widget-files.h"
#include "tests/widget-host/widget-file-text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPluginLoader>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Gives the control two kinds, PellowmarGallerySlot1 and PellowmarGallery, each in small and
// large, and one boolean setting. Its drawing methods return empty values, so these tests exercise
// requests, placement and saving without drawing anything. The order of kinds matters: an
// unknown-kind error lists them in this order, as the test of off-screen places expects.
class FakeExtension : public WidgetExtension {
public:
    QList<WidgetKindDescription> kinds() const override
    {
        return {{"PellowmarGallerySlot1", "01", "", {"small", "large"}}, {"PellowmarGallery", "", "", {"small", "large"}}};
    }
    // Starts from the default {"alwaysFullColor": true} and lays each given member over it. Any
    // other key, or a value that is not a boolean, refuses the whole configuration. So {} gives
    // the default, {"alwaysFullColor": false} gives false, and {"alwaysFullColor": 1} gives
    // nullopt, which is the refused configure case below.
    std::optional<QJsonObject> normalizedConfiguration(const QString&, const QJsonObject& values) const override
    {
        QJsonObject result {{"alwaysFullColor", true}};
        for (auto it = values.begin(); it != values.end(); ++it) {
            // A single foreign or mistyped member refuses everything; nothing is dropped quietly.
            // The kind argument is ignored, so both kinds share this setting.
            if (it.key() != QLatin1String("alwaysFullColor") || !it.value().isBool())
                return std::nullopt;
            result[it.key()] = it.value();
        }
        return result;
    }
    // Each of these returns an empty entry, timeline, rendering or key, enough for a control that
    // only answers requests.
    std::optional<WidgetEntry> placeholder(const QString&, const QJsonObject&, const WidgetContext&) const override { return WidgetEntry {}; }
    std::optional<WidgetEntry> snapshot(const QString&, const QJsonObject&, const WidgetContext&) const override { return WidgetEntry {}; }
    std::optional<WidgetTimeline> timeline(const QString&, const QJsonObject&, const WidgetContext&) const override { return WidgetTimeline {}; }
    RenderedWidget render(const WidgetEntry&, const QSizeF&, qreal) const override { return {}; }
    QByteArray renderKey(const WidgetEntry&) const override { return {}; }
};

// A control over an empty collection whose file lies under a temp folder. The first callback
// counts changes, the second counts timeline reloads and the gallery callback is left empty.
// Screens and scales are read through lambdas at each request, so a test that assigns f.screens or
// f.scales later is seen by the next answer. With no screens assigned, any position is taken.
struct ControlFixture {
    test::TempDir dir;
    std::filesystem::path file = dir / "config" / "widgets.json";
    FakeExtension extension;
    int changes = 0;
    int reloads = 0;
    QList<QRect> screens;
    // Returned unchanged as "scales" in every configurations answer; the scales test swaps it
    // between two requests.
    QJsonObject scales {{"left", 2}, {"right", 1}};
    // Declared after every member its lambdas and references use. Members are built in declaration
    // order, so extension, file, the counters, screens and scales already exist when the control
    // is built.
    WidgetHostControl control {extension, {}, file, {[this] { ++changes; }, [this] { ++reloads; }, {}},
        [this] { return screens; }, [this] { return scales; }};

    // Serialises the request to compact bytes and hands them to answer, the way a line from the
    // socket arrives. Other tests pass a QJsonObject to answer directly.
    QJsonObject ask(const QJsonObject& request) { return control.answer(QJsonDocument(request).toJson(QJsonDocument::Compact)); }
    // An answer without a "widgets" member yields an empty array, so a refused configurations
    // request shows up as size 0.
    QJsonArray widgets() { return ask({{"request", "configurations"}}).value("widgets").toArray(); }
};

TEST(WidgetHostControl, AddMoveRemoveAreSavedAndListed)
{
    ControlFixture f;
    // Sets every optional member (family, configuration, position) so each can be read back below;
    // the second add sets none, so it gets the defaults.
    const QJsonObject added = f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"family", "large"},
        {"configuration", QJsonObject {{"alwaysFullColor", false}}}, {"position", QJsonObject {{"x", 100}, {"y", 120}}}});
    ASSERT_TRUE(added.value("ok").toBool()) << QJsonDocument(added).toJson().toStdString();
    const int id = added.value("id").toInt();
    f.ask({{"request", "add"}, {"kind", "PellowmarGallery"}});

    QJsonObject first = f.widgets().at(0).toObject();
    EXPECT_EQ(first.value("kind").toString(), "PellowmarGallerySlot1");
    // Asks for large, and the listing reports family 2. The saved file, read back below, holds
    // HostFamily::large.
    EXPECT_EQ(first.value("family").toInt(), 2); // the raw value the app reads
    EXPECT_EQ(first.value("configuration").toObject(), (QJsonObject {{"alwaysFullColor", false}}));
    EXPECT_EQ(first.value("position").toObject(), (QJsonObject {{"x", 100}, {"y", 120}}));
    EXPECT_FALSE(first.value("debugDescription").toString().isEmpty());
    // An unconfigured widget gets the intent's defaults.
    EXPECT_EQ(f.widgets().at(1).toObject().value("configuration").toObject(), (QJsonObject {{"alwaysFullColor", true}}));

    // Negative coordinates pass because the fixture names no screens; with no screens every place
    // counts as on one (see the ScreenPlacement test).
    EXPECT_TRUE(f.ask({{"request", "move"}, {"id", id}, {"position", QJsonObject {{"x", -5}, {"y", 7}}}}).value("ok").toBool());
    EXPECT_TRUE(f.ask({{"request", "reloadAllTimelines"}}).value("ok").toBool());
    // A reload calls only the second callback; it saves nothing and is not counted as a change.
    EXPECT_EQ(f.reloads, 1);

    // What was saved is what the next host starts with.
    const WidgetCollection saved = WidgetCollection::load(f.file);
    ASSERT_EQ(saved.widgets().size(), 2u);
    EXPECT_EQ(saved.widgets()[0].position, QPoint(-5, 7));
    EXPECT_EQ(saved.widgets()[0].family, HostFamily::large);

    EXPECT_TRUE(f.ask({{"request", "remove"}, {"id", id}}).value("ok").toBool());
    EXPECT_EQ(WidgetCollection::load(f.file).widgets().size(), 1u);
    // Four changes: two adds, one move and one removal. The configurations reads and the reload
    // add none.
    EXPECT_EQ(f.changes, 4);
    // Ids are never reused, even after a restart.
    WidgetCollection restarted = WidgetCollection::load(f.file);
    // The first add returned id and the second id + 1. With id removed and the file loaded anew,
    // the next id is still above id + 1, so the highest id ever issued is remembered across loads.
    EXPECT_GT(restarted.add({}), id + 1);
}

TEST(WidgetHostControl, ConfigureSavesTheNormalizedValuesOfOneWidget)
{
    ControlFixture f;
    // Two widgets with ids 1 and 2, so configuring widget 2 can be shown to leave widget 1 at its
    // default.
    ASSERT_TRUE(f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}}).value("ok").toBool());
    ASSERT_TRUE(f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}}).value("ok").toBool());
    const QJsonObject reply
        = f.ask({{"request", "configure"}, {"id", 2}, {"configuration", QJsonObject {{"alwaysFullColor", false}}}});
    ASSERT_TRUE(reply.value("ok").toBool()) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(reply.value("configuration").toObject(), (QJsonObject {{"alwaysFullColor", false}}));
    EXPECT_EQ(WidgetCollection::load(f.file).find(2)->configuration, (QJsonObject {{"alwaysFullColor", false}}));
    EXPECT_EQ(WidgetCollection::load(f.file).find(1)->configuration, (QJsonObject {{"alwaysFullColor", true}}));
    // Three changes: two adds and the configure.
    EXPECT_EQ(f.changes, 3);

    const std::string before = readFile(f.file);
    // Refused in turn: an id that does not exist, a number where a boolean is needed, an array as
    // the configuration, and no configuration at all. The file's bytes and the change count are
    // checked afterwards.
    for (const QJsonObject& refused : {
             QJsonObject {{"request", "configure"}, {"id", 9}, {"configuration", QJsonObject {}}},
             QJsonObject {{"request", "configure"}, {"id", 1}, {"configuration", QJsonObject {{"alwaysFullColor", 1}}}},
             QJsonObject {{"request", "configure"}, {"id", 1}, {"configuration", QJsonArray {}}},
             QJsonObject {{"request", "configure"}, {"id", 1}},
         }) {
        EXPECT_FALSE(f.ask(refused).value("ok").toBool()) << QJsonDocument(refused).toJson().toStdString();
    }
    EXPECT_EQ(readFile(f.file), before);
    EXPECT_EQ(f.changes, 3);
}

// A gallery request without rows and columns shows the gallery with no grid (nullopt). One naming
// both shows it for WidgetGroupShape {rows, columns}. Every refused grid calls nothing, so the
// recorded list holds exactly the two accepted requests, in order.
TEST(WidgetHostControl, GalleryRequestShowsTheGalleryForTheGridItNames)
{
    ControlFixture f;
    std::vector<std::optional<WidgetGroupShape>> shown;
    // A control of its own that has only the gallery callback. Screens, scales and the writer keep
    // the constructor's defaults.
    WidgetHostControl control {f.extension, {}, f.file, {{}, {}, [&](auto shape) { shown.push_back(shape); }}};
    EXPECT_TRUE(control.answer(QJsonObject {{"request", "gallery"}}).value("ok").toBool());
    EXPECT_TRUE(control.answer(QJsonObject {{"request", "gallery"}, {"rows", 2}, {"columns", 3}}).value("ok").toBool());
    // Grids no arrangement has, or half named, show nothing.
    for (const QJsonObject& refused : {QJsonObject {{"rows", 2}}, QJsonObject {{"rows", 0}, {"columns", 3}},
             QJsonObject {{"rows", 5}, {"columns", 1}}, QJsonObject {{"rows", 2}, {"columns", 7}},
             QJsonObject {{"rows", 4}, {"columns", 3}}, QJsonObject {{"rows", "2"}, {"columns", 2}}}) {
        // Each refused case gets a "request" member added. Among them are rows without columns, a
        // zero, 5 x 1, 2 x 7, 4 x 3 and rows given as a string, while 2 x 3 above is taken.
        QJsonObject request = refused;
        request.insert("request", "gallery");
        EXPECT_FALSE(control.answer(request).value("ok").toBool()) << QJsonDocument(request).toJson().toStdString();
    }
    EXPECT_EQ(shown, (std::vector<std::optional<WidgetGroupShape>> {std::nullopt, WidgetGroupShape {2, 3}}));
}

TEST(WidgetHostControl, TheConfigurationsTellTheScalesOfTheScreensAsTheyAreNow)
{
    ControlFixture f;
    // Scales are read when the answer is built, not when the control is built; the next line shows
    // a later value reaching the next answer.
    EXPECT_EQ(f.ask({{"request", "configurations"}}).value("scales").toObject(), f.scales);
    f.scales = QJsonObject {{"screen", 1.5}};
    EXPECT_EQ(f.ask({{"request", "configurations"}}).value("scales").toObject(), (QJsonObject {{"screen", 1.5}}));
}

TEST(WidgetHostControl, MalformedRequestsAreRefusedAndChangeNothing)
{
    ControlFixture f;
    // One widget is added first, so the removal and move of id 1 below would be valid if they were
    // well formed.
    ASSERT_TRUE(f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}}).value("ok").toBool());
    const std::string before = readFile(f.file);
    // In order: not JSON, JSON that is not an object, an unknown request, an unknown kind, an
    // unknown family, a non-boolean setting, an array configuration, a fractional coordinate, a
    // position given as text, removal of a missing id, an id given as text, a move with no
    // position, and a move of a missing id.
    const QByteArray lines[] = {
        "not json",
        "[1,2]",
        R"({"request":"explode"})",
        R"({"request":"add","kind":"PellowmarGallerySlot10"})",
        R"({"request":"add","kind":"PellowmarGallerySlot1","family":"medium"})",
        R"({"request":"add","kind":"PellowmarGallerySlot1","configuration":{"alwaysFullColor":"yes"}})",
        R"({"request":"add","kind":"PellowmarGallerySlot1","configuration":[]})",
        R"({"request":"add","kind":"PellowmarGallerySlot1","position":{"x":1.5,"y":2}})",
        R"({"request":"add","kind":"PellowmarGallerySlot1","position":"100,120"})",
        R"({"request":"remove","id":99})",
        R"({"request":"remove","id":"1"})",
        R"({"request":"move","id":1})",
        R"({"request":"move","id":99,"position":{"x":1,"y":2}})",
    };
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QJsonObject reply = f.control.answer(line);
        EXPECT_FALSE(reply.value("ok").toBool());
        // Every refusal carries a non-empty error text besides ok false; the command line relies
        // on that text to say what went wrong.
        EXPECT_FALSE(reply.value("error").toString().isEmpty());
    }
    EXPECT_EQ(readFile(f.file), before);
    EXPECT_EQ(f.widgets().size(), 1);
    // The only change is the add made before the malformed lines.
    EXPECT_EQ(f.changes, 1);
}

TEST(WidgetHostControl, RefusesWidgetsBeyondTheLimitAndTakesOneAgainAfterARemoval)
{
    ControlFixture f;
    const QJsonObject request {{"request", "add"}, {"kind", "PellowmarGallerySlot1"}};
    int last = 0;
    // Fills the collection to exactly maxWidgets, remembering the last id so that one removal
    // frees a place.
    for (int n = 1; n <= WidgetCollection::maxWidgets; ++n) {
        const QJsonObject reply = f.ask(request);
        ASSERT_TRUE(reply.value("ok").toBool()) << n << ": " << reply.value("error").toString().toStdString();
        last = reply.value("id").toInt();
    }
    const std::string full = readFile(f.file);
    const QJsonObject refused = f.ask(request);
    EXPECT_FALSE(refused.value("ok").toBool());
    // The refusal text is the one WidgetHostControl exposes, so the command line and the host give
    // the same wording. The file bytes stay as they were at the limit.
    EXPECT_EQ(refused.value("error").toString(), WidgetHostControl::tooManyWidgetsText());
    EXPECT_EQ(readFile(f.file), full);
    EXPECT_EQ(f.widgets().size(), WidgetCollection::maxWidgets);

    ASSERT_TRUE(f.ask({{"request", "remove"}, {"id", last}}).value("ok").toBool());
    // One removal makes room for exactly one more: the next add succeeds, the one after it is
    // refused again.
    EXPECT_TRUE(f.ask(request).value("ok").toBool());
    EXPECT_FALSE(f.ask(request).value("ok").toBool());
}

TEST(WidgetHostControl, UnknownKindsAndPlacesOffEveryScreenAreRefusedWithWhatIsValid)
{
    ControlFixture f;
    // Two screens side by side, the second one shorter: 1920 x 1080 at the origin and 1280 x 1024
    // starting at x 1920.
    f.screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const QString unknown = f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot10"}}).value("error").toString();
    EXPECT_TRUE(unknown.contains("PellowmarGallerySlot1, PellowmarGallery")) << unknown.toStdString();

    // A large widget is 344 points square: it fits at 1576 on the first screen,
    // not at 1577, where it would straddle both.
    const auto at = [](int x, int y) { return QJsonObject {{"x", x}, {"y", y}}; };
    const QJsonObject added
        = f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"family", "large"}, {"position", at(1576, 0)}});
    ASSERT_TRUE(added.value("ok").toBool());
    const QString straddling = f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"family", "large"},
                                         {"position", at(1577, 0)}})
                                   .value("error")
                                   .toString();
    // The error names the reason and lists every screen as "x,y wxh" joined by "; ", so the user
    // sees which places are valid.
    EXPECT_TRUE(straddling.contains("partly off every screen")) << straddling.toStdString();
    EXPECT_TRUE(straddling.contains("0,0 1920x1080; 1920,0 1280x1024")) << straddling.toStdString();
    const int id = added.value("id").toInt();
    // At 3000,900 a 344 square reaches 3344,1244, past both the right edge (3200) and the bottom
    // (1024) of the second screen, so it is refused. At 2000,600 it ends at 2344,944, wholly on
    // the second screen, so it is taken.
    EXPECT_FALSE(f.ask({{"request", "move"}, {"id", id}, {"position", at(3000, 900)}}).value("ok").toBool());
    EXPECT_TRUE(f.ask({{"request", "move"}, {"id", id}, {"position", at(2000, 600)}}).value("ok").toBool());
    // The accepted add and the accepted move; both refusals counted nothing.
    EXPECT_EQ(f.changes, 2);

    // A drag that ends partly off every screen lands on the screen it mostly covered.
    f.control.moveWidget(id, QPoint(3100, 900));
    EXPECT_EQ(WidgetCollection::load(f.file).widgets().at(0).position, QPoint(2856, 680));
}

TEST(WidgetHostControl, DragsSnapBesideShownWidgetsAndRequestsPlaceExactly)
{
    ControlFixture f;
    f.screens = {QRect(0, 0, 1920, 1080)};
    const auto at = [](int x, int y) { return QJsonObject {{"x", x}, {"y", y}}; };
    // Ids 1, 2 and 3, small (164 square) on a single full HD screen; widget 3 at 1740 ends at
    // 1904, within the screen's 1920.
    for (const QJsonObject& position : {at(400, 300), at(900, 300), at(1740, 300)})
        ASSERT_TRUE(f.ask({{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"position", position}}).value("ok").toBool());
    // A widget kept in the file but not shown is no neighbour to snap to.
    WidgetCollection withHidden = WidgetCollection::load(f.file);
    // A widget of a kind the fake extension does not offer is saved with the others, so it exists
    // in the file without being shown.
    withHidden.add({0, "PellowmarGallerySlot7", HostFamily::small, {}, QPoint(700, 600)});
    withHidden.save(f.file);
    // Loads the file, with the unoffered widget, and no callbacks; only screens are given.
    WidgetHostControl control {f.extension, WidgetCollection::load(f.file), f.file, {}, [&] { return f.screens; }};

    // Right of widget 1 is 400 + 164 + 16 = 580,300. The drop at 590,315 is 10 right and 15 down
    // from that, well inside the snap distance, so it lands there.
    control.moveWidget(2, QPoint(590, 315));
    EXPECT_EQ(WidgetCollection::load(f.file).find(2)->position, QPoint(580, 300));
    // A drop past the screen's edge is brought on screen first, which puts it
    // right below widget 3.
    control.moveWidget(2, QPoint(1900, 480));
    // The drop at 1900 is pulled back to 1920 - 164 = 1756,480. Below widget 3 is 1740, 300 + 180
    // = 480, only 16 away, so that is where it snaps.
    EXPECT_EQ(WidgetCollection::load(f.file).find(2)->position, QPoint(1740, 480));
    control.moveWidget(2, QPoint(705, 790));
    // Below the hidden widget would be 700,780, within 5 and 10 of the drop. It stays at 705,790
    // because that widget is not shown.
    EXPECT_EQ(WidgetCollection::load(f.file).find(2)->position, QPoint(705, 790));
    // The command line's place is taken as it is.
    ASSERT_TRUE(control.answer(QJsonObject {{"request", "move"}, {"id", 3}, {"position", at(590, 315)}}).value("ok").toBool());
    // A move request sets the exact place with no snapping, even though 590,315 is close to the
    // free spot right of widget 1.
    EXPECT_EQ(WidgetCollection::load(f.file).find(3)->position, QPoint(590, 315));
}

TEST(WidgetHostControl, AddReportsTheFamilyAndPlaceItUsed)
{
    ControlFixture f;
    const QJsonObject request {{"request", "add"}, {"kind", "PellowmarGallerySlot1"}};
    const QJsonObject reply = f.ask(request);
    // With no family and no position given, the answer reports what it chose: small and 0,0.
    EXPECT_EQ(reply.value("family").toString(), "small");
    EXPECT_EQ(reply.value("position").toObject(), (QJsonObject {{"x", 0}, {"y", 0}}));
    // addDefaultsNotice compares the request with the answer and names each default that was used,
    // joined by "; ". Given both family and position, it returns an empty string and the command
    // line prints nothing.
    EXPECT_EQ(addDefaultsNotice(request, reply),
        "no --family given, so the widget is small; no --at given, so it stands at 0,0");
    QJsonObject placed = request;
    placed["family"] = "large";
    placed["position"] = QJsonObject {{"x", 4}, {"y", 5}};
    EXPECT_EQ(addDefaultsNotice(placed, f.ask(placed)), "");
}

TEST(WidgetHostControl, StartingLayoutIsBroughtOnScreenAndUnknownKindsAreNamed)
{
    test::TempDir dir;
    // One 800 x 600 screen. Widget 1 fits as it is. Widget 2 (164 wide at 700) reaches 864, and
    // its kind is not offered. Widget 4 is large and starts above and left of the screen.
    const auto file = dir.write("widgets.json", R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":100,"y":100},
        {"id":2,"kind":"PellowmarGallerySlot7","family":"small","x":700,"y":100},
        {"id":4,"kind":"PellowmarGallerySlot1","family":"large","x":-50,"y":-60}]})");
    FakeExtension extension;
    WidgetHostControl control {extension, WidgetCollection::load(file), file, {},
        [] { return QList<QRect> {QRect(0, 0, 800, 600)}; }};
    // offers tells whether the extension provides a kind. unknownKinds reports widgets of
    // unprovided kinds, one line each, with the text the host prints at start.
    EXPECT_FALSE(control.offers("PellowmarGallerySlot7"));
    const QStringList unknown = control.unknownKinds();
    ASSERT_EQ(unknown.size(), 1);
    EXPECT_TRUE(unknown[0].startsWith(R"(widget 2 has the kind "PellowmarGallerySlot7")")) << unknown[0].toStdString();

    // Each moved widget gets its own line and the result is saved. Widget 2 goes to 800 - 164 =
    // 636. Widget 4 is pulled to 0,0. Widget 2 is moved even though its kind is unknown.
    const QStringList moved = control.bringOnScreen();
    EXPECT_EQ(moved, (QStringList {"widget 2 stood partly off every screen at 700,100; it now stands at 636,100",
                         "widget 4 stood partly off every screen at -50,-60; it now stands at 0,0"}));
    const WidgetCollection saved = WidgetCollection::load(file);
    EXPECT_EQ(saved.find(1)->position, QPoint(100, 100));
    EXPECT_EQ(saved.find(2)->position, QPoint(636, 100));
    EXPECT_EQ(saved.find(4)->position, QPoint(0, 0));
    // Once every widget fits, a second pass reports nothing, so repeated starts do not repeat the
    // messages.
    EXPECT_TRUE(control.bringOnScreen().isEmpty());
}

TEST(ScreenPlacement, NearestPlaceWhollyOnTheScreenMostCovered)
{
    // Same two screens as above. Each case gives a 164 square (or a larger area), whether it
    // already fits on one screen, and the nearest place where it would.
    const QList<QRect> screens {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    const struct {
        QRect area;
        bool onOneScreen;
        QPoint nearest;
    } cases[] = {
        {QRect(0, 0, 164, 164), true, {0, 0}},
        {QRect(1756, 916, 164, 164), true, {1756, 916}},
        {QRect(1757, 0, 164, 164), false, {1756, 0}}, // one column on the second screen
        {QRect(1900, 10, 164, 164), false, {1920, 10}}, // mostly on the second screen
        {QRect(2000, 900, 164, 164), false, {2000, 860}}, // below the shorter screen
        {QRect(-500, -500, 164, 164), false, {0, 0}}, // on no screen: the first one
        {QRect(5000, 0, 3000, 3000), false, {0, 0}}, // larger than any screen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describeScreens({c.area}).toStdString());
        EXPECT_EQ(standsOnOneScreen(c.area, screens), c.onOneScreen);
        EXPECT_EQ(nearestPlaceOnScreens(c.area, screens), c.nearest);
    }
    // With no screens known, every area counts as placed, and the nearest place is its own
    // top-left: nothing is moved.
    EXPECT_TRUE(standsOnOneScreen(QRect(-5000, 0, 10, 10), {}));
    EXPECT_EQ(nearestPlaceOnScreens(QRect(-5000, 0, 10, 10), {}), QPoint(-5000, 0));
}

TEST(WidgetCollection, MalformedFilesAreRefusedWithTheReason)
{
    const struct {
        const char* bytes;
        const char* reason;
    } cases[] = {
        {"{", "not JSON"},
        {R"([])", "\"widgets\" list"},
        {R"({"widgets":[1]})", "widget 0: not an object"},
        {R"({"widgets":[{"id":1,"kind":"K","family":"huge","x":0,"y":0}]})", "\"family\""},
        {R"({"widgets":[{"id":1,"kind":"K","family":"small","x":0.5,"y":0}]})", "\"x\""},
        {R"({"widgets":[{"id":1,"kind":"K","family":"small","x":0,"y":2.1e94}]})", "\"y\""},
        {R"({"widgets":[{"id":1,"kind":"K","family":"small","x":-1000000001,"y":0}]})", "\"x\""},
        {R"({"widgets":[{"id":2147483647,"kind":"K","family":"small","x":0,"y":0}]})", "\"id\""},
        {R"({"widgets":[{"id":1,"kind":"K","family":"small","x":0,"y":0,"configuration":3}]})", "\"configuration\""},
        {R"({"widgets":[{"id":1,"kind":"K","family":"small","x":0,"y":0},{"id":1,"kind":"K","family":"small","x":0,"y":0}]})",
            "repeats"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        test::TempDir dir;
        const auto file = dir.write("widgets.json", c.bytes);
        try {
            WidgetCollection::load(file);
            ADD_FAILURE() << "accepted";
        } catch (const WidgetFileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // A refused file is never rewritten; the user gets the reason and the untouched bytes.
        EXPECT_EQ(readFile(file), c.bytes);
    }
    test::TempDir dir;
    // A missing file is not an error: it gives an empty collection.
    EXPECT_TRUE(WidgetCollection::load(dir / "absent.json").widgets().empty());
}

// A file of more widgets than the host keeps, as a runaway script leaves it:
// ids from 1 in the file's order, a few with members the host does not know.
std::string fileOfWidgets(int count)
{
    // Every entry has a "note" member the host does not read, so the round trip below can show
    // that entries beyond the limit keep members unknown to the host. x cycles through 0..390 in
    // steps of 10.
    QJsonArray list;
    for (int id = 1; id <= count; ++id)
        list.append(QJsonObject {{"id", id}, {"kind", "PellowmarGallerySlot1"}, {"family", "small"},
            {"x", id % 40 * 10}, {"y", 0}, {"note", QStringLiteral("left by widget %1").arg(id)}});
    return QJsonDocument(QJsonObject {{"widgets", list}}).toJson().toStdString();
}

TEST(WidgetCollection, KeepsTheFirstWidgetsUpToTheLimitAndSavesTheOthersBackAsTheyWere)
{
    // Just past the limit, a few hundred, and a thousand. The checks hold for each count.
    for (const int count : {WidgetCollection::maxWidgets + 1, 300, 1000}) {
        SCOPED_TRACE(count);
        test::TempDir dir;
        const std::string bytes = fileOfWidgets(count);
        const auto file = dir.write("widgets.json", bytes);
        WidgetCollection collection = WidgetCollection::load(file);
        ASSERT_EQ(collection.widgets().size(), std::size_t(WidgetCollection::maxWidgets));
        // heldBackCount counts the entries beyond the limit, such as 300 - maxWidgets for 300.
        // Loading does not touch the file, and held-back ids cannot be found.
        EXPECT_EQ(collection.heldBackCount(), std::size_t(count - WidgetCollection::maxWidgets));
        for (int n = 0; n < WidgetCollection::maxWidgets; ++n)
            EXPECT_EQ(collection.widgets()[std::size_t(n)].id, n + 1);
        EXPECT_EQ(readFile(file), bytes);
        EXPECT_EQ(collection.find(WidgetCollection::maxWidgets + 1), nullptr);

        // A change saves the kept widgets first and every other entry after
        // them, member for member; a new widget takes an id no entry has.
        ASSERT_TRUE(collection.remove(3));
        // The new id is count + 1: above every id in the file, held-back ones included, not just
        // above the shown ones.
        const int added = collection.add({0, "PellowmarGallery", HostFamily::large, {}, {5, 5}});
        EXPECT_EQ(added, count + 1);
        collection.save(file);
        const QJsonArray before = QJsonDocument::fromJson(QByteArray::fromStdString(bytes)).object().value("widgets").toArray();
        const QJsonArray after = QJsonDocument::fromJson(QByteArray::fromStdString(readFile(file))).object().value("widgets").toArray();
        // The count stays the same: one removal and one add among the kept widgets. The new widget
        // sits in the last kept place (index maxWidgets - 1), and every entry after it equals the
        // original, note and all.
        ASSERT_EQ(after.size(), count);
        EXPECT_EQ(after.at(WidgetCollection::maxWidgets - 1).toObject().value("id").toInt(), added);
        for (int n = WidgetCollection::maxWidgets; n < count; ++n)
            ASSERT_EQ(after.at(n), before.at(n)) << n;
        WidgetCollection next = WidgetCollection::load(file);
        EXPECT_EQ(next.widgets().back().id, added);
        EXPECT_EQ(next.heldBackCount(), std::size_t(count - WidgetCollection::maxWidgets));
        // The next start takes the first entries of the file again: after a
        // removal, the entry that came first after the kept ones shows.
        ASSERT_TRUE(next.remove(5));
        next.save(file);
        const WidgetCollection third = WidgetCollection::load(file);
        // After widget 5 is removed and saved, the file holds count - 1 entries. A fresh load
        // fills the kept places from the front, so id maxWidgets + 1, the first held-back entry,
        // is now shown and one fewer is held back.
        EXPECT_EQ(third.widgets().back().id, WidgetCollection::maxWidgets + 1);
        EXPECT_EQ(third.heldBackCount(), std::size_t(count - WidgetCollection::maxWidgets - 1));
    }
}

TEST(WidgetCollection, AnEntryBeyondTheLimitIsCheckedLikeEveryOther)
{
    test::TempDir dir;
    std::string bytes = fileOfWidgets(100);
    // Only the last of the 100 entries, at index 99 and well beyond the limit, gets an invalid
    // family. The load is still refused and names "widget 99".
    bytes.replace(bytes.rfind("\"small\""), 7, "\"huge\"");
    const auto file = dir.write("widgets.json", bytes);
    try {
        WidgetCollection::load(file);
        ADD_FAILURE() << "accepted";
    } catch (const WidgetFileError& e) {
        EXPECT_NE(std::string(e.what()).find("widget 99: \"family\""), std::string::npos) << e.what();
    }
    // An id of a held-back entry is not taken again either.
    QJsonObject repeated = QJsonDocument::fromJson(QByteArray::fromStdString(fileOfWidgets(70))).object();
    QJsonArray list = repeated.value("widgets").toArray();
    QJsonObject last = list.last().toObject();
    // The last of 70 entries takes id 2, which a shown widget already has. The repeat is caught
    // across the kept and held-back parts.
    last["id"] = 2;
    list.replace(list.size() - 1, last);
    repeated["widgets"] = list;
    EXPECT_THROW(WidgetCollection::fromBytes(QJsonDocument(repeated).toJson()), WidgetFileError);
}

TEST(WidgetCollection, EntriesBeyondTheLimitAreWrittenBackByteForByte)
{
    // Built by hand, so the kept part ends with a comma and the held-back text follows exactly as
    // written.
    std::string bytes = R"({"widgets":[)";
    for (int id = 1; id <= WidgetCollection::maxWidgets; ++id)
        bytes += R"({"id":)" + std::to_string(id) + R"(,"kind":"PellowmarGallerySlot1","family":"small","x":0,"y":0},)";
    // As a hand or another program may write them: numbers, escapes, order
    // and spacing that a JSON library writes back otherwise, mostly longer.
    const std::string heldBack = R"({"id":1E2,"kind":"K\u00e9","family":"small","x":1e2,"y":-0,"note":[1.50e-7,"]},{\"["]}, )"
                                 "\n  "
                                 R"({ "y" : 5, "x" : 5, "family" : "large", "kind" : "K", "id" : 101, "configuration" : {"a" : 0.10} })";
    bytes += heldBack + "]}";

    WidgetCollection collection = WidgetCollection::fromBytes(QByteArray::fromStdString(bytes));
    ASSERT_EQ(collection.heldBackCount(), 2u);
    // Through changes and new starts, one after the other.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(collection.move(1, QPoint(round, 40)));
        const std::string written = collection.toBytes().toStdString();
        EXPECT_NE(written.find(heldBack), std::string::npos) << written.substr(written.size() - heldBack.size() - 40);
        collection = WidgetCollection::fromBytes(QByteArray::fromStdString(written));
        EXPECT_EQ(collection.find(1)->position, QPoint(round, 40));
        EXPECT_EQ(collection.heldBackCount(), 2u);
    }
    // With every shown widget gone, they follow the list's opening.
    for (int id = 1; id <= WidgetCollection::maxWidgets; ++id)
        ASSERT_TRUE(collection.remove(id));
    const QByteArray emptied = collection.toBytes();
    EXPECT_TRUE(emptied.contains(QByteArray::fromStdString(heldBack))) << emptied.toStdString();
    EXPECT_EQ(WidgetCollection::fromBytes(emptied).widgets().size(), 2u);
}

TEST(WidgetHostControl, ACompactFileAtTheSizeLimitTakesManyChangesAndTheNextStartShowsItsWidgets)
{
    test::TempDir dir;
    // A compact file exactly maxFileBytes long, checked on the next line. The held-back text is
    // taken from the entry with id 65 onward and should end every later save.
    const std::string bytes = test::compactWidgetFileOfSize(WidgetCollection::maxFileBytes);
    ASSERT_EQ(bytes.size(), WidgetCollection::maxFileBytes);
    const auto file = dir.write("widgets.json", bytes);
    const std::string heldBack = bytes.substr(bytes.find(R"({"id":65,)"));
    FakeExtension extension;
    WidgetHostControl control {extension, WidgetCollection::load(file), file, {}};
    const std::size_t heldBackCount = control.widgets().heldBackCount();
    // Most of the file is held back; the test needs that, so that each save rewrites a large tail
    // it must keep intact.
    ASSERT_GT(heldBackCount, 80'000u);

    // Widgets dragged about, one change after the other: each is saved within
    // what the host reads, and the entries not shown stay as they were.
    for (int n = 0; n < 20; ++n) {
        // For n = 0..19, widget n + 1 goes to x = n % 10, y = 9 - n % 10. Widget 20 (n = 19) ends
        // at 9,0 and widget 1 (n = 0) at 0,9, as read back below. After each save the size must
        // stay within the limit.
        const QJsonObject reply = control.answer(QJsonObject {
            {"request", "move"}, {"id", n + 1}, {"position", QJsonObject {{"x", n % 10}, {"y", 9 - n % 10}}}});
        ASSERT_TRUE(reply.value("ok").toBool()) << n << ": " << reply.value("error").toString().toStdString();
        ASSERT_LE(std::filesystem::file_size(file), WidgetCollection::maxFileBytes) << n;
    }
    EXPECT_TRUE(readFile(file).ends_with(heldBack));
    // The next start shows the widgets where they were left.
    const WidgetCollection restarted = WidgetCollection::load(file);
    ASSERT_EQ(restarted.widgets().size(), std::size_t(WidgetCollection::maxWidgets));
    EXPECT_EQ(restarted.find(20)->position, QPoint(9, 0));
    EXPECT_EQ(restarted.heldBackCount(), heldBackCount);

    // A change that would make the file larger than the host reads is
    // refused, and the file is kept as it was.
    const std::string before = readFile(file);
    // Coordinates of six digits make the file longer than maxFileBytes. The move is refused before
    // anything is written, and the widget keeps 0,9 in memory and on disk.
    const QJsonObject refused = control.answer(
        QJsonObject {{"request", "move"}, {"id", 1}, {"position", QJsonObject {{"x", 100000}, {"y", 100000}}}});
    EXPECT_FALSE(refused.value("ok").toBool());
    EXPECT_TRUE(refused.value("error").toString().contains("bytes the host reads")) << refused.value("error").toString().toStdString();
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(control.widgets().find(1)->position, QPoint(0, 9));
    EXPECT_EQ(WidgetCollection::load(file).find(1)->position, QPoint(0, 9));
    // As the next start would have refused it.
    EXPECT_THROW(WidgetCollection::load(
                     dir.write("larger.json", test::compactWidgetFileOfSize(WidgetCollection::maxFileBytes + 1))),
        WidgetFileError);
}

// Every change refused because its save failed says so, with the kind of
// failure and the reason, and changes nothing: neither the file, nor the
// widgets, nor the windows (no news for them).
class UnsaveableChanges : public ::testing::TestWithParam<test::UnsaveableWidgetFile> {};

TEST_P(UnsaveableChanges, AreRefusedWithTheKindOfFailureAndChangeNothing)
{
    // Each parameter writes a widget file that can be loaded, then returns a writer that makes
    // saves fail either by size or by a refused write. The control is given that writer as its
    // last argument.
    const test::UnsaveableWidgetFile& broken = GetParam();
    test::TempDir dir;
    const auto file = broken.write(dir);
    FakeExtension extension;
    int changes = 0;
    WidgetCollection widgets = WidgetCollection::load(file);
    const auto writer = broken.breakSaves(file);
    WidgetHostControl control {extension, std::move(widgets), file, {[&] { ++changes; }, {}, {}}, {}, {}, writer};
    // If the file is no longer a regular file, an empty string stands in for its contents, so the
    // final check still compares.
    const auto onDisk = [&] { return std::filesystem::is_regular_file(file) ? readFile(file) : std::string(); };
    const std::string before = onDisk();
    const std::size_t count = control.widgets().widgets().size();
    // The drop lands 600,400 away from widget 1's place, so every move and drag is a real change.
    const QPoint dropped = broken.firstAt + QPoint(600, 400);
    const auto at = [](QPoint p) { return QJsonObject {{"x", p.x()}, {"y", p.y()}}; };
    // The reply's saveFailure text for each failure kind, compared for every refused change.
    const QString failure = broken.failure == WidgetSaveFailure::tooLarge ? "fileTooLarge" : "fileNotWritten";

    std::vector<std::pair<std::string, QJsonObject>> replies {
        {"move", control.answer(QJsonObject {{"request", "move"}, {"id", 1}, {"position", at(dropped)}})},
        {"configure", control.answer(QJsonObject {{"request", "configure"}, {"id", 1},
                          {"configuration", QJsonObject {{"alwaysFullColor", false}}}})},
        {"drag", control.moveWidget(1, dropped)},
    };
    // A file of more widgets than the host keeps takes no new one anyway; a
    // removal makes the file smaller: only a refused write refuses it.
    if (broken.failure == WidgetSaveFailure::notWritten) {
        // Add and remove are tried only when the write itself fails.
        replies.emplace_back("add",
            control.answer(QJsonObject {{"request", "add"}, {"kind", "PellowmarGallerySlot1"}, {"position", at(dropped)}}));
        replies.emplace_back("remove", control.answer(QJsonObject {{"request", "remove"}, {"id", 1}}));
    }
    for (const auto& [request, reply] : replies) {
        SCOPED_TRACE(request);
        const QString error = reply.value("error").toString();
        EXPECT_FALSE(reply.value("ok").toBool());
        // Every refusal starts with the same prefix, then gives the parameter's reason.
        EXPECT_TRUE(error.startsWith("the widget file could not be saved: ")) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(broken.reason))) << error.toStdString();
        EXPECT_EQ(reply.value("saveFailure").toString().toStdString(), failure.toStdString());
    }
    EXPECT_EQ(onDisk(), before);
    // A failed save reaches no callback, so no window hears of a change. Widget 1 keeps its place
    // and its configuration exactly as loaded ({}), not the normalized default.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(control.widgets().widgets().size(), count);
    EXPECT_EQ(control.widgets().find(1)->position, broken.firstAt);
    EXPECT_EQ(control.widgets().find(1)->configuration, QJsonObject {});
}

INSTANTIATE_TEST_SUITE_P(Files, UnsaveableChanges, ::testing::ValuesIn(test::unsaveableWidgetFiles()), test::NamedByContent());

TEST(WidgetHostControl, TheWidgetsNotShownAreThoseBeyondTheLimitAndThoseOfKindsNotOffered)
{
    test::TempDir dir;
    std::string bytes = R"({"widgets":[)";
    // maxWidgets + 2 entries, so two are held back. Entry 5 has a kind the fake extension lacks.
    // Not shown: 2 + 1 = 3.
    for (int id = 1; id <= WidgetCollection::maxWidgets + 2; ++id)
        bytes += std::string(id > 1 ? "," : "") + R"({"id":)" + std::to_string(id) + R"(,"kind":")"
            + (id == 5 ? "RetiredKind" : "PellowmarGallerySlot1") + R"(","family":"small","x":0,"y":0})";
    const auto file = dir.write("widgets.json", bytes + "]}");
    FakeExtension extension;
    WidgetHostControl control {extension, WidgetCollection::load(file), file, {}};
    EXPECT_EQ(control.notShownCount(), 3u);
    ASSERT_TRUE(control.answer(QJsonObject {{"request", "remove"}, {"id", 5}}).value("ok").toBool());
    // Removing widget 5 drops the count to the two held-back entries. They are not promoted until
    // the file is loaded again.
    EXPECT_EQ(control.notShownCount(), 2u);
    // An empty collection: nothing beyond the limit and no unknown kind.
    EXPECT_EQ(WidgetHostControl(extension, {}, file, {}).notShownCount(), 0u);
}

TEST(JsonMemberElements, AreTheElementsQtReadsAsTheyAreWritten)
{
    // memberArrayElements must find the elements that QJsonDocument reads under "widgets", as byte
    // spans. The texts cover spacing, strings with brackets and quotes, a byte-order mark with
    // CRLF and UTF-8, a repeated key, a key written with an escape, a "widgets" nested in another
    // member, and an escaped backslash just before a closing quote.
    const char* const texts[] = {
        R"({"widgets":[]})",
        R"( {"widgets" : [ 1 , -2.5e+3,"a\"]}" ,{"b":[{"c":"}"}]},[],true,null ] } )",
        "\xEF\xBB\xBF{\"other\":[9],\r\n\t\"widgets\":[{\"k\":\"\\\\\"},\"\xC3\xA9\"]}",
        R"({"widgets":[1],"widgets":[2,3]})",
        R"({"w\u0069dgets":[4,5],"x":{"widgets":[6]}})",
        R"({"a":"\\","widgets":[7]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const QByteArray bytes(text);
        QJsonParseError error;
        // The expected elements come from Qt itself, so for the repeated key the spans have to
        // agree with whichever member QJsonDocument keeps.
        const QJsonArray expected = QJsonDocument::fromJson(bytes, &error).object().value("widgets").toArray();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const auto spans = memberArrayElements(bytes, u"widgets");
        ASSERT_TRUE(spans);
        ASSERT_EQ(spans->size(), std::size_t(expected.size()));
        for (std::size_t n = 0; n < spans->size(); ++n) {
            const QByteArray element = bytes.sliced((*spans)[n].begin, (*spans)[n].end - (*spans)[n].begin);
            // Each span, parsed on its own inside brackets, gives Qt's element. It has no
            // surrounding whitespace, so it can be copied into a saved file unchanged.
            EXPECT_EQ(QJsonDocument::fromJson("[" + element + "]").array().at(0), expected.at(qsizetype(n))) << element.toStdString();
            EXPECT_EQ(element.trimmed(), element);
        }
    }
    // No such array, or no JSON: nothing, and nothing read beyond the text.
    for (const char* text : {"", "[1]", R"({"widgets":{}})", R"({"widgets":"[1]"})", R"({"other":[1]})",
             R"({"widgets":[1,)", R"({"widgets":[1,]})", R"({"widgets":[{"a":"]})", R"({"widgets)", R"({"widgets":[1]} x)"}) {
        // Each text lacks a whole "widgets" array, or is not one JSON value. The view's length is
        // given explicitly, so the scan is bounded by it, not by a terminating zero.
        EXPECT_FALSE(memberArrayElements(QByteArrayView(text, qsizetype(std::strlen(text))), u"widgets")) << text;
    }
}

TEST(WidgetCollection, EqualConfigurationsIgnoreIdentityAndPosition)
{
    const PlacedWidget a {1, "PellowmarGallerySlot2", HostFamily::small, {{"alwaysFullColor", true}}, {0, 0}};
    PlacedWidget b = a;
    // id and position differ, yet the two match, so sameConfiguration compares only kind, family
    // and configuration.
    b.id = 2;
    b.position = {300, 40};
    EXPECT_TRUE(a.sameConfiguration(b));
    // Unary plus turns each captureless lambda into a plain function pointer, giving the
    // initializer list one element type. Each lambda changes one of the three compared members.
    for (auto change : {+[](PlacedWidget& w) { w.kind = "PellowmarGallerySlot3"; },
             +[](PlacedWidget& w) { w.family = HostFamily::large; },
             +[](PlacedWidget& w) { w.configuration["alwaysFullColor"] = false; }}) {
        PlacedWidget c = a;
        change(c);
        EXPECT_FALSE(a.sameConfiguration(c));
    }
}

TEST(HostCommandLine, CommandsBecomeRequests)
{
    const struct {
        QStringList arguments;
        // Expected requests are compact JSON with keys in alphabetical order, as QJsonObject keeps
        // its keys sorted; that is why "family" comes before "kind" and "request" comes last.
        const char* request; // compact JSON, or null for a usage error
    } cases[] = {
        {{"list"}, R"({"request":"configurations"})"},
        {{"reload"}, R"({"request":"reloadAllTimelines"})"},
        {{"add", "PellowmarGallerySlot1", "--family", "large", "--at", "100,120"},
            R"({"family":"large","kind":"PellowmarGallerySlot1","position":{"x":100,"y":120},"request":"add"})"},
        {{"add", "PellowmarGallery", "--configuration", R"({"slot":3})"},
            R"({"configuration":{"slot":3},"kind":"PellowmarGallery","request":"add"})"},
        {{"remove", "4"}, R"({"id":4,"request":"remove"})"},
        {{"move", "4", "--at", "-10,20"}, R"({"id":4,"position":{"x":-10,"y":20},"request":"move"})"},
        {{"add"}, nullptr},
        {{"add", "K", "--at", "1;2"}, nullptr},
        {{"add", "K", "--family"}, nullptr},
        {{"add", "K", "--colour", "red"}, nullptr},
        {{"remove", "four"}, nullptr},
        {{"move", "4", "--at"}, nullptr},
        {{"list", "extra"}, nullptr},
        {{"--hlep"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const auto parsed = parseHostCommand(c.arguments);
        if (!c.request) {
            EXPECT_TRUE(std::holds_alternative<QString>(parsed));
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<HostCommand>(parsed));
        EXPECT_EQ(QJsonDocument(std::get<HostCommand>(parsed).request).toJson(QJsonDocument::Compact).toStdString(), c.request);
    }
    // parseHostCommand returns a variant: monostate with no arguments (run as the host), HostHelp,
    // HostGallery, a HostCommand holding the request, or a QString with the usage error. The
    // gallery command takes no further argument.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(parseHostCommand({})));
    for (const char* help : {"help", "--help", "-h"})
        EXPECT_TRUE(std::holds_alternative<HostHelp>(parseHostCommand({help}))) << help;
    EXPECT_TRUE(std::holds_alternative<HostGallery>(parseHostCommand({"gallery"})));
    EXPECT_TRUE(std::holds_alternative<QString>(parseHostCommand({"gallery", "now"})));
}

// Where the gallery puts the next widget.
struct SpotCase {
    const char* name;
    SpotRequest request;
    std::optional<QPoint> spot;
};

// gtest prints a parameter through this function, so a failing case shows its name rather than its
// bytes.
void PrintTo(const SpotCase& c, std::ostream* out)
{
    *out << c.name;
}

// A small widget's frame: 164 points square at x, y.
QRect small(int x, int y)
{
    return QRect(x, y, 164, 164);
}

class WidgetSpots : public testing::TestWithParam<SpotCase> {};

TEST_P(WidgetSpots, FollowTheLastAddedOrStartWhereAGridFits)
{
    EXPECT_EQ(nextWidgetSpot(GetParam().request), GetParam().spot);
}

const QRect fullHD(0, 0, 1920, 1080);

// Brace fields of SpotRequest, in order: screen, widget side, widgets already placed, the last
// added, gallery frames, the app's windows, and the group shape. Cells are 164 + 16 = 180 apart
// with an 8-point margin. The first widget lands at 8,8; beside it, 188,8; after a row of three,
// 8,188.
INSTANTIATE_TEST_SUITE_P(Cases, WidgetSpots,
    testing::Values(SpotCase {"emptyScreen", {fullHD, 164, {}, {}, {}, {}, {}}, QPoint(8, 8)},
        SpotCase {"besideTheLastAdded", {fullHD, 164, {small(8, 8)}, small(8, 8), {}, {}, {}}, QPoint(188, 8)},
        SpotCase {"thirdOfARowWrapsToTheNextRow",
            {fullHD, 164, {small(8, 8), small(188, 8), small(368, 8)}, small(368, 8), {}, {}, {}}, QPoint(8, 188)},
        SpotCase {"secondRowFollowsItsOwnStart",
            {fullHD, 164, {small(8, 8), small(188, 8), small(368, 8), small(8, 188)}, small(8, 188), {}, {}, {}},
            QPoint(188, 188)},
        // The gallery at the top-left: the grid starts clear of it.
        SpotCase {"newGroupClearOfTheGallery", {fullHD, 164, {}, {}, {QRect(0, 0, 600, 400)}, {}, {}}, QPoint(600, 8)},
        // A widget of someone else's in the way: a new group where nine fit.
        SpotCase {"blockedBesideStartsAGroupElsewhere", {fullHD, 164, {small(8, 8), small(188, 8)}, small(8, 8), {}, {}, {}},
            QPoint(368, 8)},
        SpotCase {"rowOffTheScreenStartsAGroupElsewhere",
            {QRect(0, 0, 1920, 600), 164, {small(1740, 420)}, small(1740, 420), {}, {}, {}}, QPoint(8, 8)},
        // A 1920 x 1080 screen at scale 2: nine small widgets fit exactly.
        SpotCase {"nineSmallFitAtScaleTwo", {QRect(0, 0, 960, 540), 164, {}, {}, {}, {}, {}}, QPoint(8, 8)},
        // A 2x2 arrangement: rows of two.
        SpotCase {"rowsAsWideAsTheGroup",
            {fullHD, 164, {small(8, 8), small(188, 8)}, small(188, 8), {}, {}, {2, 2}}, QPoint(8, 188)},
        // The app's window at the top-left: the group starts right of it.
        SpotCase {"newGroupClearOfTheAppWindow", {fullHD, 164, {}, {}, {}, {QRect(0, 0, 760, 640)}, {}}, QPoint(760, 8)},
        // At scale 2 the window leaves no room for a 2x2 group: it stands at
        // the window's free side, as little under it as the screen allows,
        // before the gallery is considered.
        SpotCase {"besideTheAppWindowsFreeSide",
            {QRect(0, 0, 960, 540), 164, {}, {}, {QRect(24, 24, 480, 492)}, {QRect(0, 0, 760, 540)}, {2, 2}},
            QPoint(608, 8)},
        SpotCase {"besideTheAppWindowAtTheRight",
            {QRect(0, 0, 960, 540), 164, {}, {}, {QRect(456, 24, 480, 492)}, {QRect(200, 0, 760, 540)}, {2, 2}},
            QPoint(8, 8)},
        SpotCase {"nothingFree",
            {QRect(0, 0, 960, 540), 344, {QRect(8, 8, 344, 344), QRect(368, 8, 344, 344)}, QRect(368, 8, 344, 344), {}, {}, {}},
            std::nullopt}),
    test::NamedByContent());

// For both sides the nine spots form a three by three grid from the first spot, one side plus 16
// between neighbours. For 344 that is 3 x 344 + 2 x 16 = 1064 points each way; the gallery sits at
// 1900,100.
TEST(WidgetSpots, NineAddedInTurnMakeAThreeByThreeGridWithEqualGaps)
{
    for (const int side : {164, 344}) {
        SCOPED_TRACE(side);
        SpotRequest request {QRect(0, 0, 2560, 1440), side, {}, {}, {QRect(1900, 100, 480, 720)}, {}, {}};
        for (int i = 0; i < 9; ++i) {
            const auto spot = nextWidgetSpot(request);
            ASSERT_TRUE(spot) << i;
            const QPoint expected = request.widgets.isEmpty()
                ? *spot
                : request.widgets.front().topLeft() + QPoint((i % 3) * (side + 16), (i / 3) * (side + 16));
            EXPECT_EQ(*spot, expected) << i;
            request.widgets << QRect(*spot, QSize(side, side));
            request.lastAdded = request.widgets.back();
        }
    }
}

// A 2x2 group, and the app now asks for a 3x3: the five new widgets fill the
// larger grid's free cells, row by row, each exactly in its cell, whichever of
// the four was added last and wherever the group stands.
TEST(WidgetSpots, ATwoByTwoGrowsIntoAThreeByThreeAlignedWithIt)
{
    // One cell plus the 16-point gap.
    constexpr int step = 164 + 16;
    const std::vector<std::pair<QRect, QPoint>> screensAndOrigins {
        {QRect(0, 0, 960, 540), QPoint(8, 8)}, {QRect(0, 0, 1920, 1080), QPoint(600, 200)}};
    // Cells of the 3 x 3 are numbered row by row. The 2 x 2 holds cells 0, 1, 3 and 4. Each of
    // those four is tried as the last added, and the free cells 2, 5, 6, 7 and 8 must be filled in
    // that order.
    for (const auto& [screen, origin] : screensAndOrigins)
        for (const int lastCell : {0, 1, 3, 4}) {
            SCOPED_TRACE(std::to_string(origin.x()) + " last " + std::to_string(lastCell));
            const auto cellFrame = [&](int cell) { return small(origin.x() + cell % 3 * step, origin.y() + cell / 3 * step); };
            SpotRequest request {screen, 164, {}, cellFrame(lastCell), {}, {}, {3, 3}};
            for (const int cell : {0, 1, 3, 4})
                request.widgets << cellFrame(cell);
            for (const int cell : {2, 5, 6, 7, 8}) {
                const auto spot = nextWidgetSpot(request);
                ASSERT_TRUE(spot) << cell;
                EXPECT_EQ(*spot, cellFrame(cell).topLeft()) << cell;
                request.widgets << cellFrame(cell);
                request.lastAdded = request.widgets.back();
            }
            // The grid is full: a tenth widget starts the row below it where
            // the screen has room for one.
            if (screen.contains(cellFrame(9))) {
                EXPECT_EQ(nextWidgetSpot(request), std::optional(cellFrame(9).topLeft()));
            }
        }
}

// Where the gallery window opens (480 x 720 asked for).
TEST(GalleryPlacement, BesideTheAppWindowOnTheSideWithMoreRoom)
{
    const QSize size(480, 720);
    const QRect scaleTwo(0, 0, 960, 540);
    const struct {
        const char* name;
        QRect screen;
        QList<QRect> appWindows;
        QRect frame;
    } cases[] = {
        {"noAppWindowAtTheRightSide", fullHD, {}, QRect(1416, 180, 480, 720)},
        {"appWindowOnAnotherScreen", fullHD, {QRect(1920, 0, 760, 640)}, QRect(1416, 180, 480, 720)},
        {"rightOfACentredWindow", fullHD, {QRect(580, 220, 760, 640)}, QRect(1364, 180, 480, 720)},
        {"leftOfAWindowAtTheRight", fullHD, {QRect(1100, 220, 760, 640)}, QRect(596, 180, 480, 720)},
        // The largest of the app's windows counts (not a small menu).
        {"theLargestWindow", fullHD, {QRect(1500, 100, 200, 300), QRect(1100, 220, 760, 640)}, QRect(596, 180, 480, 720)},
        // No room on either side: at the screen's edge, over as little of
        // the window as it can.
        {"scaleTwoCentred", scaleTwo, {QRect(100, 0, 760, 540)}, QRect(456, 24, 480, 492)},
        {"scaleTwoAtTheRight", scaleTwo, {QRect(200, 0, 760, 540)}, QRect(24, 24, 480, 492)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(galleryFrame(c.screen, size, c.appWindows), c.frame) << c.name;
}

// Where a dragged widget comes to rest, beside a small widget A at 400,300
// (164 points square, 180 from one corner to the next; a third of a side is
// 54 points).
TEST(WidgetSnaps, LandInLineAGapFromANeighbourOrStayWhereDropped)
{
    // Beside A: right at 580, left at 220, below at 480, above at 120.
    const QRect a = small(400, 300);
    const struct {
        const char* name;
        SnapRequest request;
        QPoint place;
    } cases[] = {
        {"rightOf", {small(595, 290), {a}, {fullHD}}, QPoint(580, 300)},
        {"below", {small(410, 490), {a}, {fullHD}}, QPoint(400, 480)},
        {"leftOf", {small(205, 315), {a}, {fullHD}}, QPoint(220, 300)},
        {"above", {small(390, 110), {a}, {fullHD}}, QPoint(400, 120)},
        {"atTheSnapDistance", {small(634, 300), {a}, {fullHD}}, QPoint(580, 300)},
        {"pastTheSnapDistance", {small(635, 300), {a}, {fullHD}}, QPoint(635, 300)},
        {"farFromEveryWidget", {small(1000, 700), {a}, {fullHD}}, QPoint(1000, 700)},
        // Between A and a widget B at 800,330: right of A is 18 points away,
        // left of B 32; a little further right it is the other way round.
        {"nearestOfTwoIsRightOfA", {small(595, 310), {a, small(800, 330)}, {fullHD}}, QPoint(580, 300)},
        {"nearestOfTwoIsLeftOfB", {small(610, 322), {a, small(800, 330)}, {fullHD}}, QPoint(620, 330)},
        // Right of A is taken in part by a widget at 600,400, and no place
        // beside that one is near.
        {"wouldOverlap", {small(590, 290), {a, small(600, 400)}, {fullHD}}, QPoint(590, 290)},
        // Right of A at 1600 would reach past the screen's right edge.
        {"wouldLeaveTheScreen", {small(1756, 310), {small(1600, 300)}, {fullHD}}, QPoint(1756, 310)},
        {"onlyBesideItsOwnSize", {small(770, 305), {QRect(400, 300, 344, 344)}, {fullHD}}, QPoint(770, 305)},
        {"largeBesideLarge", {QRect(800, 340, 344, 344), {QRect(400, 300, 344, 344)}, {fullHD}},
            QPoint(760, 300)},
        {"anyPlaceWithoutKnownScreens", {small(-170, 310), {small(0, 300)}, {}}, QPoint(-180, 300)},
        // A 1920 x 1080 screen at scale 2: widget 03 of the row 01 02 03 / 04
        // dropped roughly right of 04 completes a two by two grid.
        {"twoByTwoAtScaleTwo", {small(200, 205), {small(8, 8), small(188, 8), small(8, 188)}, {QRect(0, 0, 960, 540)}},
            QPoint(188, 188)},
        {"pastTheBottomAtScaleTwo", {small(8, 370), {small(8, 200)}, {QRect(0, 0, 960, 540)}}, QPoint(8, 370)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snappedWidgetPlace(c.request), c.place);
    }
}

TEST(GallerySearch, FindsByNameDescriptionKindOrTheExtensionsName)
{
    const WidgetKindDescription one {"PellowmarGallerySlot1", "01", "显示排列中第 01 格的场景。", {"small"}};
    const QStringList names {"ペロウマー ウィジェット", "pellowmar"};
    // Each word of the query has to be found, case-insensitively, in the names, the description,
    // or the kind. "gallery slot1" matches inside the kind, and an empty or blank query matches
    // everything. "pellowmar 02" fails because its second word is found nowhere.
    for (const char* query : {"", "  ", "pellowmar", "PELLOWMAR", "ペロウマー", "01", "gallery slot1", "第 01"})
        EXPECT_TRUE(galleryMatches(one, names, QString::fromUtf8(query))) << query;
    for (const char* query : {"02", "pellowmar 02", "weather"})
        EXPECT_FALSE(galleryMatches(one, names, QString::fromUtf8(query))) << query;
}

TEST(ConfigurationIntents, TheExtensionsMetadataDescribesBothIntents)
{
    // Read from the real widgets plugin's metadata, so this checks the shipped intent
    // descriptions, not test data.
    const QJsonObject metadata = QPluginLoader(PELLOWMAR_WIDGETS_PLUGIN).metaData().value("MetaData").toObject();
    const ConfigurationIntents intents = ConfigurationIntents::fromMetadata(metadata);
    const IntentDescription* numbered = intents.forKind("PellowmarGallerySlot9");
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->title.text(UILanguage::en), "Widget appearance");
    ASSERT_EQ(numbered->parameters.size(), 1);
    const IntentParameter& fullColor = numbered->parameters[0];
    EXPECT_EQ(fullColor.name, "alwaysFullColor");
    EXPECT_EQ(fullColor.type, IntentParameter::Type::boolean);
    EXPECT_EQ(fullColor.defaultValue, QJsonValue(true));
    EXPECT_EQ(fullColor.title.text(UILanguage::zh), "始终全彩");
    EXPECT_EQ(fullColor.title.text(UILanguage::de), "Immer in Farbe");

    const IntentDescription* legacy = intents.forKind("PellowmarGallery");
    ASSERT_NE(legacy, nullptr);
    ASSERT_EQ(legacy->parameters.size(), 2);
    const IntentParameter& slot = legacy->parameters[0];
    EXPECT_EQ(slot.name, "slot");
    EXPECT_EQ(slot.type, IntentParameter::Type::enumeration);
    EXPECT_EQ(slot.title.text(UILanguage::ja), "枠の番号");
    // Nine choices, values from 0 and titles from "05" at value 4, so titles are one more than
    // values. valueIn keeps 7, but gives 0 for 9, which is not a choice, and for "7", which is
    // text.
    ASSERT_EQ(slot.choices.size(), 9);
    EXPECT_EQ(slot.choices[4].value, QJsonValue(4));
    EXPECT_EQ(slot.choices[4].title.text(UILanguage::en), "05");
    EXPECT_EQ(slot.valueIn({{"slot", 7}}), QJsonValue(7));
    EXPECT_EQ(slot.valueIn({{"slot", 9}}), QJsonValue(0));
    EXPECT_EQ(slot.valueIn({{"slot", "7"}}), QJsonValue(0));
    EXPECT_EQ(intents.forKind("PellowmarGallerySlot10"), nullptr);
}

TEST(ConfigurationIntents, MalformedDescriptionsLeaveOutWhatTheyCannotDescribe)
{
    const auto parse = [](const char* json) {
        return ConfigurationIntents::fromMetadata(QJsonDocument::fromJson(json).object());
    };
    // Without "configurationIntents", or with a kind that points at a missing intent, forKind
    // returns null.
    EXPECT_EQ(parse("{}").forKind("K"), nullptr);
    EXPECT_EQ(parse(R"({"configurationIntents":{"kinds":{"K":"I"},"intents":{}}})").forKind("K"), nullptr);
    // Of five parameters only the last is whole. The others have a mistyped default, an unknown
    // type, an enumeration default not among its cases, or no name. Only "ok" is kept, and the
    // intent itself still stands.
    const ConfigurationIntents intents = parse(R"({"configurationIntents":{"kinds":{"K":"I"},"intents":{"I":{
        "title":{"fr":"Titre"},
        "parameters":[
            {"name":"colour","type":"boolean","default":"yes","title":{}},
            {"name":"size","type":"number","default":3,"title":{}},
            {"name":"slot","type":"enumeration","default":5,"cases":[{"value":0,"title":{}}]},
            {"type":"boolean","default":true},
            {"name":"ok","type":"boolean","default":false,"title":{"en":"OK"}}]}}}})");
    const IntentDescription* intent = intents.forKind("K");
    ASSERT_NE(intent, nullptr);
    // A language the texts lack falls back to English, then to any they have.
    EXPECT_EQ(intent->title.text(UILanguage::de), "Titre");
    ASSERT_EQ(intent->parameters.size(), 1);
    EXPECT_EQ(intent->parameters[0].name, "ok");
    EXPECT_EQ(intent->parameters[0].title.text(UILanguage::ko), "OK");
}

TEST(HostDesktopEntry, OpensTheGalleryAndIsNamedInEveryLanguage)
{
    // The path contains a space, so Exec must quote it. The gallery argument follows, so the menu
    // entry opens the gallery.
    const QString text = hostDesktopEntryText(QStringLiteral("/opt/my apps/bin/pellowmar-widget-host"));
    for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nName=pellowmar Widgets\n",
             "\nName[zh]=pellowmar 小组件\n", "\nName[zh_TW]=pellowmar 小工具\n", "\nName[zh_HK]=pellowmar 小工具\n", "\nName[de]=pellowmar-Widgets\n",
             "\nName[ja]=ペロウマー ウィジェット\n", "\nName[fr]=Widgets pellowmar\n", "\nName[ko]=pellowmar 위젯\n",
             "\nName[es]=Widgets de pellowmar\n", "\nComment=Add the numbered pellowmar widgets to your desktop.\n",
             "\nExec=\"/opt/my apps/bin/pellowmar-widget-host\" gallery\n", "\nTerminal=false\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
    // Simplified Chinese once, Traditional Chinese for three regions, five more.
    EXPECT_EQ(text.count(QStringLiteral("Comment[")), 9);
}

} // namespace
} // namespace pellowmar
