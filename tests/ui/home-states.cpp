/*
 * Fills a FakePellowmarModel with fixed content for home page and performer picker states.
 * setUpHome gives one performer nine scenes numbered from firstHomeScene and all grid sizes. It
 * stores the chosen grid and cells as the draft. It then sets the model's answers: painted
 * backgrounds and a portrait, the supported grids, the custom layouts and ready scene files.
 * setUpPicker offers the first six built-in performers, marks the seventh as awaiting an update,
 * and opens the performers dialog.
 */
#include "tests/ui/home-states.h"

#include "content/content-catalog.h"
#include "content/desktop-draft.h"
#include "content/grid-size.h"
#include "content/performer.h"
#include "model/record-conversions.h"

#include <QColor>
#include <QPainter>

namespace pellowmar::test {

namespace {

// Scene names and styles that the content table knows.
const char* const sceneNames[] = {"喷泉广场", "加拉尔桥", "冰淇淋店前", "台阶歇脚", "世界边缘", "住宅巷追逐", "停车场起跑",
    "厨房扑台", "吊灯脱身"};

QImage scenePicture(int index)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    // The hue steps 37 degrees per index and wraps at 360, and the ellipse takes the opposite hue.
    // For example, index 2 fills at hue 74 with an ellipse at hue 254, so neighbouring scenes
    // differ.
    image.fill(QColor::fromHsv((index * 37) % 360, 90, 230));
    QPainter painter(&image);
    painter.setBrush(QColor::fromHsv((index * 37 + 180) % 360, 120, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(128, 150), 70, 50);
    return image;
}

// Every performer gets this same drawn portrait.
QImage portraitPicture()
{
    QImage image(120, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 48));
    painter.drawEllipse(QPoint(60, 50), 30, 30);
    painter.drawRoundedRect(QRect(25, 80, 70, 75), 20, 20);
    painter.setBrush(QColor(240, 200, 90));
    painter.drawEllipse(QPoint(50, 48), 5, 5);
    painter.drawEllipse(QPoint(70, 48), 5, 5);
    return image;
}

} // namespace

// Returns count filled cells holding scene ids firstHomeScene, firstHomeScene + 1 and so on.
// setUpHome makes nine scenes, so counts up to nine name scenes that exist.
std::vector<std::optional<qint64>> filledCells(int count)
{
    std::vector<std::optional<qint64>> cells;
    for (int i = 0; i < count; ++i)
        cells.emplace_back(firstHomeScene + i);
    return cells;
}

void setUpHome(FakePellowmarModel& model, int rows, int columns, const std::vector<std::optional<qint64>>& cells)
{
    Performer performer;
    performer.id = "hel-rider";
    performer.name = "冥骑";
    performer.summary = "冥骑";
    performer.layouts = {GridSize::all().begin(), GridSize::all().end()};
    ContentCatalog catalog;
    // Nine scenes whose key and file numbers start at 1 while their ids start at firstHomeScene.
    for (int i = 0; i < 9; ++i) {
        const qint64 id = firstHomeScene + i;
        performer.sceneIDs.push_back(id);
        WorldScene scene;
        scene.id = id;
        scene.performer = performer.id;
        scene.key = performer.id + "/scene-" + std::to_string(i + 1);
        scene.name = sceneNames[i];
        scene.style = "九夜深谷";
        scene.file = "hel-rider/" + std::to_string(i + 1) + ".png";
        catalog.scenes.push_back(scene);
    }
    model.setPerformers({performer});
    model.setCatalog(catalog);

    DesktopDraft draft;
    draft.performer = performer.id;
    draft.grid = {rows, columns};
    // Cells go into the bank in order; an empty optional stays an empty cell.
    for (const auto& cell : cells)
        draft.bank.push_back(cell);
    model.setDraft(draft);

    model.changeAnswers([&](FakePellowmarModel::Answers& a) {
        a.currentPerformer = QVariant::fromValue(toRecord(performer));
        a.portraits[QString::fromStdString(performer.id)] = portraitPicture();
        // Every grid size is marked as supported for this performer, so no layout is refused.
        for (const GridSize& grid : GridSize::all())
            a.supportedGrids[QString::fromStdString(performer.id)].insert({int(grid.rows), int(grid.columns)});
        for (int i = 0; i < 9; ++i) {
            a.scenesWithImages.insert(firstHomeScene + i);
            a.backgrounds[firstHomeScene + i] = scenePicture(i);
        }
        for (const GridSize& grid : GridSize::custom())
            a.availableLayouts.push_back(QVariant::fromValue(toRecord(grid)));
        a.sceneFilesReady = true;
    });
}

void setUpPicker(FakePellowmarModel& model)
{
    const std::vector<Performer>& roster = Performer::builtIn();
    // The first six built-in performers are offered, and the seventh is listed as awaiting an
    // update.
    model.setPerformers({roster.begin(), roster.begin() + 6});
    model.setAwaitingUpdate({roster[6]});
    DesktopDraft draft;
    // The draft and the current performer are roster[1], while the picker shows roster[2], so the
    // picker starts on a different performer than the draft.
    draft.performer = roster[1].id;
    draft.grid = {3, 3};
    model.setDraft(draft);
    model.setPickerPerformer(roster[2]);
    model.changeAnswers([&](FakePellowmarModel::Answers& a) {
        // No content library is reported, and every built-in performer, the awaiting one included,
        // gets a picker portrait.
        a.hasContentLibrary = false;
        a.currentPerformer = QVariant::fromValue(toRecord(roster[1]));
        for (const Performer& performer : roster)
            a.pickerPortraits[QString::fromStdString(performer.id)] = portraitPicture();
    });
    // The dialog is opened last, after the performers, draft and answers are already in place.
    model.setDialog(AppDialog::Performers);
}

} // namespace pellowmar::test
