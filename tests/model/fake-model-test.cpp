// The recording fake and the surface it shares with the model, read the way
// the views read them: through QML.
#include "tests/model/qml-probe.h"
#include "tests/support/fake-model.h"

#include "content/performer-directory.h"
#include "model/model-state.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Each setter is checked through the probe's QML properties, which bind to the fake as `m`; a
// changed value read back shows the change notification reached the binding, not just the fake's
// state.
TEST(FakeModel, everyFieldIsSettableAndAnnouncedToBindings)
{
    test::FakePellowmarModel model;
    test::QmlProbe probe(model,
        "property bool onSettings: m.page === App.AppPage.Settings\n"
        "property bool dataCategory: m.settingsCategory === App.SettingsCategory.Data\n"
        "property var dialog: m.dialog\n"
        "property int rows: m.draft.rows\n"
        "property var cells: m.draft.cells\n"
        "property int empty: m.draft.emptyCount\n"
        "property string notice: m.notice\n"
        "property bool published: m.publication !== undefined\n"
        "property string failureTitle: m.failure === undefined ? '' : m.failure.title\n"
        "property bool canApply: m.canApply\n"
        "property bool placeable: m.revision >= 0 && m.canPlace(7)\n"
        "property string line: m.statusLine\n");
    EXPECT_FALSE(probe.read("onSettings").toBool());
    EXPECT_FALSE(probe.read("dialog").isValid());
    EXPECT_FALSE(probe.read("published").toBool());

    const int before = model.revision();
    QSignalSpy pageSpy(&model, &PellowmarModelSurface::pageChanged);
    model.setPage(AppPage::Settings);
    // The second call repeats an unchanged page, so the spy must still count one pageChanged,
    // while `revision` is still expected to have moved past its starting value.
    model.setPage(AppPage::Settings);
    EXPECT_EQ(pageSpy.count(), 1);
    EXPECT_GT(model.revision(), before);
    EXPECT_TRUE(probe.read("onSettings").toBool());

    model.setSettingsCategory(SettingsCategory::Data);
    model.setDialog(AppDialog::Scenes);
    // A 2 x 2 grid gives 4 cells but only three are listed, one of them empty; the probe is
    // expected to see 4 cells with cell 1 invalid and an empty count of 2.
    model.setDraft(DesktopDraft {"gugu", {2, 2}, {1, std::nullopt, 3}, {}, {}});
    model.setNotice("场景顺序已更新");
    model.setFailure(FlowFailure {GalleryAlignmentError(GalleryAlignmentError::Covered {})});
    EXPECT_TRUE(probe.read("dataCategory").toBool());
    EXPECT_EQ(probe.read("dialog").toInt(), static_cast<int>(AppDialog::Scenes));
    EXPECT_EQ(probe.read("rows").toInt(), 2);
    EXPECT_EQ(probe.read("empty").toInt(), 2);
    const QVariantList cells = probe.read("cells").toList();
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].toLongLong(), 1);
    EXPECT_FALSE(cells[1].isValid());
    EXPECT_EQ(probe.read("notice").toString(), QString("场景顺序已更新"));
    // The expected title is the model's own text for a Covered gallery alignment error, so the
    // fake's failure goes through the same wording the views show.
    EXPECT_EQ(probe.read("failureTitle").toString(), QString("小组件被遮挡，出演已暂停"));

    // Answers of questions are settable too, and bindings on invokable
    // questions follow through `revision`.
    EXPECT_FALSE(probe.read("placeable").toBool());
    // The placeable binding was false before this call; placeableScenes {7} is what turns
    // canPlace(7) true, and the binding only re-reads it because the change moves `revision`.
    model.changeAnswers([](auto& answers) {
        answers.canApply = true;
        answers.placeableScenes = {7};
    });
    EXPECT_TRUE(probe.read("canApply").toBool());
    EXPECT_TRUE(probe.read("placeable").toBool());

    // Texts of the shown state are the model's own.
    model.setBusy(false);
    EXPECT_EQ(probe.read("line").toString(), QString("还没有布置小组件"));
}

// The QML function mixes invokable calls with plain property writes; the calls are expected in
// `calls` in order, with enums as ints and strings as QString.
TEST(FakeModel, actionsAreRecordedWithTheirArguments)
{
    test::FakePellowmarModel model;
    test::QmlProbe probe(model,
        "function act() {\n"
        "  m.openPage(App.AppPage.Help)\n"
        "  m.selectPerformer('gugu')\n"
        "  m.swapScenes(0, 2)\n"
        "  m.locate(App.LocateReason.Relocate, App.AppPage.Settings)\n"
        "  m.dialog = App.AppDialog.Layouts\n"
        "  m.frequencyMenu = true\n"
        "  m.requestCleanup('')\n"
        "}\n");
    probe.call("act");
    using Call = test::FakePellowmarModel::Call;
    // Seven statements but five entries: the two property assignments must not appear here, and
    // the empty cleanup argument is still recorded as an empty QString.
    EXPECT_EQ(model.calls,
        (QList<Call> {{"openPage", {static_cast<int>(AppPage::Help)}}, {"selectPerformer", {QString("gugu")}},
            {"swapScenes", {0, 2}},
            {"locate", {static_cast<int>(LocateReason::Relocate), static_cast<int>(AppPage::Settings)}},
            {"requestCleanup", {QString()}}}));
    // Fields the views write directly change the state instead.
    EXPECT_EQ(model.currentDialog(), AppDialog::Layouts);
    EXPECT_TRUE(model.state().frequencyMenu);
}

// Assigning undefined from QML is expected to reset the optional to nullopt, not to some default
// page.
TEST(FakeModel, undefinedClearsAnOptionalFieldFromQml)
{
    test::FakePellowmarModel model;
    model.setAccountReturnFocus(AppPage::Settings);
    test::QmlProbe probe(model, "function clear() { m.accountReturnFocus = undefined }");
    probe.call("clear");
    EXPECT_EQ(model.state().accountReturnFocus, std::nullopt);
}

} // namespace
} // namespace pellowmar
