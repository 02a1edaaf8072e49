// The performer picker over the fake model in an offscreen window, and its
// site previews against a fake site on loopback.
#include "tests/support/loopback-http-server.h"
#include "tests/support/temp-dir.h"
#include "tests/ui/find-item.h"
#include "tests/ui/view-fixture.h"

#include "base/json.h"
#include "content/performer-directory.h"
#include "content/performer.h"
#include "model/model-state.h"
#include "text/content-text-limits.h"
#include "ui/logic/site-previews.h"
#include "ui/quick/store-previews.h"

#include <QQmlPropertyMap>
#include <QSignalSpy>
#include <QTest>

namespace pellowmar::test {
namespace {

const char* const picker = "PerformerPicker {}";

const std::vector<Performer>& roster() { return Performer::builtIn(); }

class PerformerPickerView : public ViewFixture {
protected:
    PerformerPickerView()
    {
        // Three playable performers and one that waits for a newer app, all
        // of the built-in roster (no directory is installed here).
        model.setPerformers({roster()[0], roster()[1], roster()[2]});
        model.setAwaitingUpdate({roster()[3]});
        DesktopDraft draft;
        draft.performer = roster()[1].id;
        draft.grid = {3, 3};
        model.setDraft(draft);
        model.setDialog(AppDialog::Performers);
        // No site to ask.
        model.changeAnswers([](auto& a) { a.hasContentLibrary = false; });
    }

    QString text(const char* name) const { return item(name)->property("text").toString(); }
    void typeText(std::string_view text)
    {
        for (const char c : text)
            QTest::keyClick(window.get(), c);
    }
    int playableOf(PerformerCategory category) const
    {
        int count = 0;
        for (int i = 0; i < 3; ++i)
            count += roster()[i].category == category ? 1 : 0;
        return count;
    }
};

TEST_F(PerformerPickerView, ChipsCountPlayablePerformersAndTheGridListsTheAwaitingOneToo)
{
    show(picker, {708, 568});
    EXPECT_EQ(item("chip-all")->property("count").toInt(), 3);
    EXPECT_TRUE(item("chip-all")->property("selected").toBool());
    EXPECT_EQ(item("chip-storyShuffle")->property("count").toInt(), playableOf(PerformerCategory::storyShuffle));
    EXPECT_EQ(item("chip-freePerformance")->property("count").toInt(), playableOf(PerformerCategory::freePerformance));
    EXPECT_EQ(text("resultsTitle"), QString::fromUtf8("全部出演"));
    EXPECT_EQ(text("resultsCount"), QString::fromUtf8("4 / 4 位"));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(item(("card-" + roster()[i].id).c_str())->isVisible());
    EXPECT_TRUE(item(("card-" + roster()[3].id).c_str())->findChild<QQuickItem*>("updateNote")->isVisible());
    // Focus starts on the draft's performer.
    EXPECT_TRUE(item(("card-" + roster()[1].id).c_str())->hasActiveFocus());
}

TEST_F(PerformerPickerView, ASearchWithoutMatchShowsTheEmptyStateAndShowAllResetsIt)
{
    show(picker, {708, 568});
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("searchField"));
    typeText("zzzq");
    settle();
    EXPECT_TRUE(item("emptyState")->isVisible());
    EXPECT_FALSE(item("performerGrid")->isVisible());
    EXPECT_EQ(text("emptyTitle"), QString::fromUtf8("没有匹配的出演"));
    EXPECT_EQ(text("resultsCount"), QString::fromUtf8("0 / 4 位"));
    EXPECT_TRUE(item("clearSearch")->isVisible());

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("showAll"));
    settle();
    EXPECT_EQ(text("searchField"), QString());
    EXPECT_TRUE(item("chip-all")->property("selected").toBool());
    EXPECT_TRUE(item("searchField")->hasActiveFocus());
    EXPECT_TRUE(item("performerGrid")->isVisible());
}

TEST_F(PerformerPickerView, AnEmptyCategorySaysSoWhateverSpacesAreTyped)
{
    model.setPerformers({roster()[0]});
    model.setAwaitingUpdate({});
    const PerformerCategory other = roster()[0].category == PerformerCategory::storyShuffle
        ? PerformerCategory::freePerformance
        : PerformerCategory::storyShuffle;
    show(picker, {708, 568});
    const char* chip = other == PerformerCategory::storyShuffle ? "chip-storyShuffle" : "chip-freePerformance";
    EXPECT_EQ(item(chip)->property("count").toInt(), 0);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(chip));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("searchField"));
    typeText("  ");
    settle();
    EXPECT_TRUE(item("emptyState")->isVisible());
    EXPECT_EQ(text("emptyTitle"), QString::fromUtf8("暂无此类出演"));
}

TEST_F(PerformerPickerView, CardsPickAndTheFooterConfirms)
{
    show(picker, {708, 568});
    EXPECT_FALSE(item("confirmPick")->isEnabled());
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(("card-" + roster()[2].id).c_str()));
    EXPECT_EQ(model.callNames(), QStringList {"selectPerformer"});
    EXPECT_EQ(model.calls.value(0).arguments, QVariantList {QString::fromStdString(roster()[2].id)});

    model.clearCalls();
    model.setPickerPerformer(roster()[2]);
    settle();
    EXPECT_EQ(item("selectionName")->property("text").toString(), QString::fromStdString(roster()[2].name));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre("confirmPick"));
    EXPECT_EQ(model.callNames(), QStringList {"confirmPickedPerformer"});

}

// A focused card's ring lies two points outside the card; nothing that clips
// the grid cuts it, at the grid's edges included.
TEST_F(PerformerPickerView, AFocusedCardShowsItsWholeRing)
{
    show(picker);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "card-" + roster()[i].id;
        QQuickItem* button = findItem(item(name.c_str()), QStringLiteral("pickerCardButton"));
        ASSERT_TRUE(button) << name;
        button->forceActiveFocus(Qt::TabFocusReason);
        settle();
        QQuickItem* ring = findItem(button, QStringLiteral("focusRing"));
        ASSERT_TRUE(ring && ring->isVisible()) << name;
        const QRectF ringFrame = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height()));
        const QRectF cardFrame = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        EXPECT_EQ(ringFrame, cardFrame.adjusted(-2, -2, 2, 2)) << name;
        for (QQuickItem* above = ring->parentItem(); above; above = above->parentItem()) {
            if (!above->clip())
                continue;
            const QRectF clipFrame = above->mapRectToScene(QRectF(0, 0, above->width(), above->height()));
            EXPECT_TRUE(clipFrame.contains(ringFrame))
                << name << ": " << above->objectName().toStdString() << " clips the ring";
        }
    }
}

// The pending pick's check mark reads at scale 1: its strokes are solid
// pixels of the mark's colour, not a faint line under a pixel wide.
TEST_F(PerformerPickerView, TheSelectionCheckIsSolidAtScaleOne)
{
    model.setPickerPerformer(roster()[2]);
    show(picker);
    QQuickItem* mark = findItem(item(("card-" + roster()[2].id).c_str()), QStringLiteral("selectionMark"));
    ASSERT_TRUE(mark && mark->isVisible());
    ASSERT_EQ(window->effectiveDevicePixelRatio(), 1.0);
    const QRect box = mark->mapRectToScene(QRectF(0, 0, mark->width(), mark->height())).toAlignedRect();
    const QImage image = window->grabWindow().copy(box);
    const QColor deep(182, 64, 11);
    int solid = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            solid += std::abs(c.red() - deep.red()) + std::abs(c.green() - deep.green())
                    + std::abs(c.blue() - deep.blue()) < 60 ? 1 : 0;
        }
    }
    // Drawn under a pixel wide, no pixel of the strokes had the full colour.
    EXPECT_GE(solid, 5) << "of " << image.width() << " x " << image.height();
}

TEST_F(PerformerPickerView, AnAccountOperationHoldsTheConfirmationBack)
{
    QQmlPropertyMap account;
    account.insert("busy", true);
    model.changeAnswers([&](auto& a) { a.account = &account; });
    model.setPickerPerformer(roster()[2]);
    show(picker, {708, 568});
    EXPECT_FALSE(item("confirmPick")->isEnabled());
    account.insert("busy", false);
    settle();
    EXPECT_TRUE(item("confirmPick")->isEnabled());
}

TEST_F(PerformerPickerView, CtrlFPutsTheCursorInTheSearch)
{
    show(picker, {708, 568});
    EXPECT_FALSE(item("searchField")->hasActiveFocus());
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(item("searchField")->hasActiveFocus());
}

// A downloaded directory with rows longer than any real name: a megabyte, and
// one that fills the directory file to just under its cap. The picker opens
// with names a person can read; laying out the rows themselves took half a
// minute a card.
class OverlongDownloadedNames : public PerformerPickerView, public testing::WithParamInterface<std::size_t> {
protected:
    ~OverlongDownloadedNames() override
    {
        // Back to the built-in roster and texts for whatever runs next in
        // this process.
        const test::TempDir withoutDirectory;
        PerformerDirectory::install(withoutDirectory.path(), {});
    }

    // The length of the longest `text` any item below `item` shows.
    static qsizetype longestText(const QQuickItem* item)
    {
        qsizetype longest = item->property("text").toString().size();
        for (const QQuickItem* child : item->childItems())
            longest = std::max(longest, longestText(child));
        return longest;
    }

    static Json listing(const std::string& id, const std::string& name, const std::string& summary = "简介")
    {
        return {{"id", id}, {"order", 0}, {"name", name}, {"summary", summary}, {"category", "freePerformance"},
            {"layouts", "all"}, {"sprite", id}, {"clips", {"walk"}}, {"portrait", {{"clip", "walk"}, {"frame", 0}}},
            {"pixelArt", false}, {"sceneIDs", {5}}, {"aliases", Json::array()}, {"engine", {{"kind", "document"}}},
            {"requires", Json::array()}};
    }
};

TEST_P(OverlongDownloadedNames, GiveWayToTheBuiltInOrTheSourceName)
{
    const std::string row(GetParam(), 'x');
    // A built-in performer renamed and described with a row, and a new one
    // whose English name is a row; only the first row when it fills the file.
    const bool all = 3 * row.size() < PerformerDirectory::maxFileBytes;
    Json directory
        = {{"format", 1}, {"performers", {listing("inkball", row, all ? row : "简介"), listing("pip", "小皮")}},
            {"copy", {{"小皮", {{"en", all ? row : "Pip"}}}}}};
    {
        const test::TempDir version;
        version.write(std::string(PerformerDirectory::fileName), dumpJson(directory));
        directory = Json();
        PerformerDirectory::install(version.path(), {});
    }
    model.setPerformers(*PerformerDirectory::performers());
    model.setAwaitingUpdate({});

    show("PerformerPicker { Component.onCompleted: Environment.language = \"en\" }", {708, 568});
    const auto name = [this](const char* card) {
        return findItem(item(card), QStringLiteral("cardName"))->property("text").toString();
    };
    EXPECT_EQ(name("card-inkball"), QStringLiteral("Inkball"));
    EXPECT_EQ(name("card-pip"), all ? QString::fromUtf8("小皮") : QStringLiteral("Pip"));
    // No item of the opened picker holds a text anywhere near the row's
    // length: nothing is left for the text layout to chew on.
    EXPECT_LE(longestText(window->contentItem()), qsizetype(longestContentText(ContentTextKind::prose)));
}

INSTANTIATE_TEST_SUITE_P(Rows, OverlongDownloadedNames,
    testing::Values(PerformerDirectory::maxFileBytes / 4, PerformerDirectory::maxFileBytes - (64 << 10)),
    [](const testing::TestParamInfo<std::size_t>& info) {
        return info.param < PerformerDirectory::maxFileBytes / 2 ? "AQuarterOfTheFileCap" : "UnderTheFileCap";
    });

// The site previews against a fake site.
// (A view fixture for the application the network needs.)
class SitePreviews : public ViewFixture {
protected:
    SitePreviews()
    {
        server.setHandler([this](const HttpRequest& request) {
            if (request.target != "/assets/data.js")
                return HttpResponse::json(404, "");
            return response;
        });
        previews.setOrigin(QString::fromStdString(server.origin()));
    }

    // Loads and waits for the end.
    void load()
    {
        QSignalSpy finished(&previews, &StorePreviews::loadFinished);
        previews.load();
        ASSERT_TRUE(finished.count() > 0 || finished.wait(10'000));
    }

    static HttpResponse script(std::string body)
    {
        HttpResponse r;
        r.body = std::move(body);
        r.contentType = "text/javascript";
        return r;
    }

    LoopbackHttpServer server;
    HttpResponse response;
    StorePreviews previews;
};

TEST_F(SitePreviews, PortraitsOnTheSiteArePublishedOnce)
{
    response = script("var x = 1;\nwindow.PELLOWMAR = {\"performers\": [{\"id\": \"mira\", \"portrait\": "
                      "\"assets/performers/mira.png\"}, {\"id\": \"aying\", \"portrait\": \"https://elsewhere.dev/"
                      "assets/performers/a.png\"}]};\n");
    load();
    EXPECT_EQ(previews.images().value("mira").toString(),
        QString::fromStdString(server.origin() + "/assets/performers/mira.png"));
    EXPECT_EQ(previews.images().value("aying").toString(), QString());
    // A filled object never asks again.
    previews.load();
    EXPECT_FALSE(previews.loading());
    EXPECT_EQ(server.requestsTo("/assets/data.js").size(), 1u);
}

TEST_F(SitePreviews, RefusedAnswersChangeNothingAndTheNextLoadAsksAgain)
{
    for (const HttpResponse& refused : {HttpResponse::json(500, ""), script(std::string(4'100'000, ' ')),
             script("window.PELLOWMAR = {\"performers\": []};"), HttpResponse::dropped()}) {
        response = refused;
        SCOPED_TRACE(refused.body.size());
        const std::size_t asked = server.requestsTo("/assets/data.js").size();
        load();
        EXPECT_TRUE(previews.images().isEmpty());
        EXPECT_FALSE(previews.loading());
        // (A dropped connection may be asked twice by the network stack.)
        EXPECT_GT(server.requestsTo("/assets/data.js").size(), asked);
    }
}

TEST_F(SitePreviews, ARedirectElsewhereIsNotFollowed)
{
    LoopbackHttpServer other;
    other.setHandler([](const HttpRequest&) {
        return script("window.PELLOWMAR = {\"performers\": [{\"id\": \"mira\"}]};");
    });
    response.status = 302;
    response.headers["Location"] = other.origin() + "/assets/data.js";
    load();
    EXPECT_TRUE(previews.images().isEmpty());
    EXPECT_TRUE(other.requests().empty());
}

TEST_F(SitePreviews, ARefusedOriginAsksNothing)
{
    previews.setOrigin("http://example.com");
    load();
    EXPECT_TRUE(server.requests().empty());
}

} // namespace
} // namespace pellowmar::test
