// The questions the views ask, answered from the model's state; notices and
// the slot highlight on the model's clock; a model that is gone.
#include "tests/model/model-fixture.h"
#include "tests/model/qml-probe.h"
#include "tests/support/async-test.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/worker-order.h"

#include "model/model-state.h"
#include "model/portraits.h"
#include "store/published-desktop.h"
#include "text/ui-language.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

using test::ModelFixture;

struct QueryCase {
    const char* name;
    // The draft's cells over the starting 2 x 2 composition of alpha
    // (1, 2, 3, 4); none = an empty cell.
    std::vector<std::optional<std::int64_t>> cells;
    GridSize grid {2, 2};
    bool published = false;
    bool canApply = false;
    bool canStartApply = false;
    bool unapplied = false;
    bool layoutChange = false;
    const char* hint = "";
};

void PrintTo(const QueryCase& c, std::ostream* out) { *out << c.name; }

class ModelQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(ModelQueries, followTheDraftAndThePublication)
{
    const QueryCase& c = GetParam();
    ModelFixture fixture;
    if (c.published) {
        fixture.store.publish(
            PublishedDesktop {Uuid::random(), {"alpha", {2, 2}, {1, 2, 3, 4}}, Date::now(), 3, std::nullopt});
    }
    fixture.store.saveDraft(DesktopDraft {"alpha", c.grid, c.cells, {}, {}});
    const auto model = fixture.start();
    EXPECT_EQ(model->state().draft.performer, "alpha");
    EXPECT_FALSE(model->currentPerformerUnavailable());
    EXPECT_TRUE(model->sceneFilesReady());
    EXPECT_EQ(model->canApply(), c.canApply);
    EXPECT_EQ(model->canStartApply(), c.canStartApply);
    EXPECT_EQ(model->hasUnappliedChanges(), c.unapplied);
    EXPECT_EQ(model->layoutChangePending(), c.layoutChange);
    EXPECT_EQ(model->applyHint().toStdString(), c.hint);
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelQueries,
    ::testing::Values(
        QueryCase {"startingDraftWithNothingPublished", {1, 2, 3, 4}, {2, 2}, false, true, true, false, false,
            "点击「重新检测」，确认排列后继续。"},
        QueryCase {"twoEmptyCells", {1, std::nullopt, 3, std::nullopt}, {2, 2}, false, false, false, true, false,
            "补齐 2 个场景，再应用并按指引摆放。"},
        QueryCase {"draftEqualToThePublication", {1, 2, 3, 4}, {2, 2}, true, true, false, false, false,
            "点击「重新检测」，确认排列后继续。"},
        QueryCase {"changedCellUnderAPublication", {4, 3, 2, 1}, {2, 2}, true, true, true, true, false,
            "点击「应用并检测」，再按指引摆放小组件。"},
        QueryCase {"otherGridUnderAPublication", {1, 2, 3, 4, 5, 6}, {2, 3}, true, true, true, true, true,
            "点击「应用并检测」，再按指引摆放小组件。"},
        QueryCase {"aBankShorterThanTheGrid", {1, 2}, {2, 3}, false, false, false, true, false,
            "补齐 4 个场景，再应用并按指引摆放。"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModelQueriesMore, performersLayoutsAndScenes)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    // Presets never appear among the custom layouts.
    QVariantList layouts = model->availableLayouts();
    ASSERT_EQ(layouts.size(), 2);
    EXPECT_EQ(layouts[0].value<GridSizeRecord>(), (GridSizeRecord {1, 2}));
    EXPECT_EQ(layouts[1].value<GridSizeRecord>(), (GridSizeRecord {3, 2}));
    EXPECT_TRUE(model->performerSupports("alpha", 2, 3));
    EXPECT_FALSE(model->performerSupports("alpha", 2, 5));
    EXPECT_FALSE(model->performerSupports("nobody", 2, 2));
    EXPECT_FALSE(model->currentPerformerHasStory());
    EXPECT_FALSE(model->currentPerformerUnavailable());
    EXPECT_EQ(model->currentPerformer().value<PerformerRecord>().id, QString("alpha"));
    // The picker offers the performer's scenes that no cell holds.
    EXPECT_FALSE(model->canPlace(1));
    EXPECT_TRUE(model->canPlace(5));
    EXPECT_FALSE(model->canPlace(11));
    EXPECT_EQ(model->scenes("beta").size(), 4);
    EXPECT_EQ(model->scene(12).value<SceneRecord>().performer, QString("beta"));
    EXPECT_FALSE(model->scene(99).isValid());
    EXPECT_TRUE(model->isPerformerInUse(std::string("alpha")));
    EXPECT_FALSE(model->isPerformerInUse(std::string("beta")));
    EXPECT_EQ(model->placementGrid(), (GridSizeRecord {2, 2}));
    // Without its picture a scene is not ready.
    std::filesystem::remove(fixture.content.path() / "Design" / "a3.png");
    EXPECT_FALSE(model->hasSceneImage(3));
    EXPECT_FALSE(model->sceneFilesReady());
}

TEST(ModelQueriesMore, aQmlBindingOnAnInvokableQuestionFollowsTheModel)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    test::QmlProbe probe(*model,
        "property bool placeable: m.revision >= 0 && m.canPlace(1)\n"
        "property string hint: m.applyHint\n"
        "property bool unapplied: m.hasUnappliedChanges\n");
    EXPECT_FALSE(probe.read("placeable").toBool());
    EXPECT_FALSE(probe.read("unapplied").toBool());
    // Moving the first scene to the end frees nothing but changes the draft.
    ASSERT_TRUE(model->swapScenes(0, 3));
    EXPECT_TRUE(probe.read("unapplied").toBool());
    EXPECT_EQ(probe.read("hint").toString(), QString("点击「应用并检测」，再按指引摆放小组件。"));
    model->selectLayout(2, 3);
    EXPECT_EQ(probe.read("hint").toString(), QString("补齐 2 个场景，再应用并按指引摆放。"));
    EXPECT_FALSE(probe.read("placeable").toBool());
}

TEST(ModelNotices, expireAfterFourSecondsUnlessReplaced)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    QSignalSpy announced(model.get(), &PellowmarModelSurface::announcement);
    model->showNotice(std::string("第一"));
    EXPECT_EQ(announced.count(), 1);
    fixture.clock->advance(3);
    model->showNotice(std::string("第二"));
    fixture.clock->advance(1.5);
    // The first notice's time has passed; the second stays.
    EXPECT_EQ(model->state().notice, "第二");
    fixture.clock->advance(2.6);
    EXPECT_EQ(model->state().notice, std::nullopt);
}

TEST(ModelNotices, theHighlightClearsAfterTheLastOfQuickHighlights)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    model->highlight(0);
    fixture.clock->advance(1);
    model->highlight(2);
    fixture.clock->advance(1);
    EXPECT_EQ(model->state().highlightedSlot, 2);
    fixture.clock->advance(0.3);
    EXPECT_EQ(model->state().highlightedSlot, std::nullopt);
}

TEST(ModelNotices, timersOfAModelThatIsGoneDoNothing)
{
    ModelFixture fixture;
    auto model = fixture.start();
    model->showNotice(std::string("再见"));
    model->highlight(1);
    model.reset();
    fixture.clock->advance(10);
    SUCCEED();
}

TEST(ModelPortraits, trimmingCentresTheFigureInASquare)
{
    QImage opaque(10, 10, QImage::Format_RGBA8888);
    opaque.fill(QColor(10, 20, 30));
    const QImage same = trimmedPortrait(opaque);
    EXPECT_EQ(same.size(), QSize(10, 10));

    QImage faint(8, 8, QImage::Format_RGBA8888);
    faint.fill(QColor(0, 0, 0, 16));
    EXPECT_EQ(trimmedPortrait(faint), faint);

    QImage figure(20, 10, QImage::Format_RGBA8888);
    figure.fill(Qt::transparent);
    for (int y = 2; y <= 5; ++y)
        for (int x = 12; x <= 15; ++x)
            figure.setPixelColor(x, y, QColor(255, 0, 0));
    figure.setPixelColor(0, 0, QColor(0, 0, 0, 1)); // half transparent: not counted
    const QImage trimmed = trimmedPortrait(figure);
    // The box is 3 wide and high: ceil(4 x 1.1) = 5.
    ASSERT_EQ(trimmed.size(), QSize(5, 5));
    EXPECT_EQ(trimmed.pixelColor(2, 2), QColor(255, 0, 0));
    EXPECT_EQ(trimmed.pixelColor(0, 0).alpha(), 0);

    // The picker's crop keeps even the faintest pixel.
    const QImage cropped = croppedToVisible(figure);
    EXPECT_EQ(cropped.size(), QSize(16, 6));
}

// A portrait as the views get it once its decoding has ended. A decoding is
// only ever handed over from the event loop, so whether it has ended yet
// changes nothing here.
QImage decodedPortrait(PellowmarModel& model, const QString& performer)
{
    const int before = model.portraitGeneration(performer);
    const QImage asked = model.portrait(performer);
    if (asked.size() == QSize(1, 1)) {
        EXPECT_EQ(model.portraitGeneration(performer), before) << "the decoding was delivered inside the request";
        EXPECT_TRUE(test::runUntil([&] { return model.portraitGeneration(performer) != before; }));
    }
    return model.portrait(performer);
}

TEST(ModelPortraits, comeFromTheSpritesWithoutAPortraitFileAndAreCached)
{
    ModelFixture fixture;
    const auto model = fixture.start();
    QSignalSpy changed(model.get(), &PellowmarModelSurface::picturesChanged);
    // The start prepares the draft's portrait, but a decoding is handed over
    // only from the event loop, which has not run yet: asked now, however
    // quick the decoding was, the views get a clear square.
    const QImage meanwhile = model->portrait(QString("alpha"));
    EXPECT_EQ(meanwhile.size(), QSize(1, 1));
    EXPECT_EQ(meanwhile.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(changed.count(), 0);

    const QImage portrait = decodedPortrait(*model, QString("alpha"));
    EXPECT_GT(portrait.width(), 1);
    EXPECT_EQ(portrait.width(), portrait.height());
    std::filesystem::remove_all(fixture.content.path() / "alpha-sprite");
    EXPECT_EQ(model->portrait(QString("alpha")), portrait);
    // The picker's crop of it, its decoding ended before the request returns
    // (made so): still a clear square in the answer, the new generation and
    // the signal only from the event loop.
    const int before = model->portraitGeneration(QString("alpha"));
    const int signalled = changed.count();
    {
        const test::WorkersEndBeforeTheAwait ordered;
        EXPECT_EQ(model->pickerPortrait(QString("alpha")).size(), QSize(1, 1));
    }
    EXPECT_EQ(model->portraitGeneration(QString("alpha")), before);
    EXPECT_EQ(changed.count(), signalled) << "signalled inside the request";
    ASSERT_TRUE(test::runUntil([&] { return model->portraitGeneration(QString("alpha")) != before; }));
    EXPECT_GT(model->pickerPortrait(QString("alpha")).width(), 1);
    // An unknown performer still gets a picture to lay out.
    EXPECT_FALSE(model->portrait(QString("nobody")).isNull());
}

// A portrait is kept at the size the views draw it at on the display's scale,
// whatever the file's: a figure filling a 2000-pixel portrait comes out at
// the performer card's 240 points, its picker crop at the current
// selection's 64 points, two pixels a point.
TEST(ModelPortraits, aLargePortraitIsKeptAtTheSizeTheViewsDrawIt)
{
    ModelFixture fixture;
    QImage file(2000, 2000, QImage::Format_ARGB32);
    file.fill(Qt::transparent);
    QPainter painter(&file);
    painter.fillRect(100, 100, 1800, 1800, QColor(200, 40, 90));
    painter.end();
    ASSERT_TRUE(file.save(QString::fromStdString((fixture.content.path() / "alpha-sprite/portrait.png").string())));
    ModelStart inputs = fixture.inputs();
    inputs.displayScale = 2;
    const auto model = PellowmarModel::start(std::move(inputs));

    const QImage portrait = decodedPortrait(*model, QString("alpha"));
    EXPECT_EQ(portrait.size(), QSize(480, 480));
    EXPECT_EQ(portrait.pixelColor(240, 240), QColor(200, 40, 90));
    const int before = model->portraitGeneration(QString("alpha"));
    model->pickerPortrait(QString("alpha"));
    ASSERT_TRUE(test::runUntil([&] { return model->portraitGeneration(QString("alpha")) != before; }));
    EXPECT_EQ(model->pickerPortrait(QString("alpha")).size(), QSize(128, 128));
}

// A portrait file that is no regular file is passed over as one that does
// not decode, without waiting on it: the portrait comes from the sprites.
TEST(ModelPortraits, aFifoInThePortraitsPlaceGivesTheSpritesPortrait)
{
    ModelFixture plain;
    const QImage fromSprites = decodedPortrait(*plain.start(), QString("alpha"));
    ModelFixture fixture;
    const test::FifoTrap fifo(fixture.content.path() / "alpha-sprite/portrait.png");
    const auto model = fixture.start();
    EXPECT_EQ(decodedPortrait(*model, QString("alpha")), fromSprites);
    EXPECT_FALSE(fifo.heldAReader());
}

// The views ask for scene pictures on their own thread, which never decodes
// one: a picture not decoded yet is answered clear at once, decoded on a
// worker, and handed over when the view asks again for its new generation.
// Only the view whose picture came is asked to change.
TEST(ModelPictures, aScenePictureComesWhenDecodedAndOnlyItsGenerationChanges)
{
    ModelFixture fixture;
    for (const char* file : {"a1.png", "a6.png"}) {
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(20, 120, 200));
        ASSERT_TRUE(picture.save(QString::fromStdString((fixture.content.path() / "Design" / file).string())));
    }
    fixture.content.dir.write("Design/a2.png", "no picture");
    const auto model = fixture.start();
    // The home page's pictures (scenes 1 to 4) were started with the model.
    ASSERT_TRUE(test::runUntil([&] { return model->scenePictureGeneration(1) > 0; }));
    EXPECT_EQ(model->sceneBackground(1).size(), QSize(40, 20));
    const int first = model->scenePictureGeneration(1);

    QSignalSpy decoded(model.get(), &PellowmarModelSurface::picturesChanged);
    EXPECT_EQ(model->scenePictureGeneration(6), 0);
    // Its decoding ends before the request returns (made so): the answer is
    // still the clear picture, and the change comes from the event loop.
    QImage meanwhile;
    {
        const test::WorkersEndBeforeTheAwait ordered;
        meanwhile = model->sceneBackground(6);
    }
    EXPECT_EQ(meanwhile.size(), QSize(1, 1));
    EXPECT_EQ(meanwhile.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(decoded.count(), 0) << "signalled inside the request";
    EXPECT_EQ(model->scenePictureGeneration(6), 0);
    ASSERT_TRUE(test::runUntil([&] { return model->scenePictureGeneration(6) > 0; }));
    EXPECT_GE(decoded.count(), 1);
    EXPECT_EQ(model->sceneBackground(6).size(), QSize(40, 20));
    EXPECT_EQ(model->scenePictureGeneration(1), first) << "another picture's views are left alone";

    // A picture that does not decode is tried once and stays away.
    ASSERT_TRUE(test::runUntil([&] { return model->scenePictureGeneration(2) > 0; }));
    EXPECT_TRUE(model->sceneBackground(2).isNull());
    const int missing = model->scenePictureGeneration(2);
    EXPECT_TRUE(model->sceneBackground(2).isNull());
    test::runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(model->scenePictureGeneration(2), missing) << "decoded again";
}

} // namespace
} // namespace pellowmar
