/*
 * Exposes the ui/logic layout and rule functions to QML. Each method converts its QML arguments
 * into the logic layer's inputs, calls one function, and returns the result as a map, list, string
 * or number the views bind to. Methods about the model first cast the QObject to
 * PellowmarModelSurface. When the cast fails they give a neutral answer: empty text, false, -1 or
 * "nothing". The unnamed trailing int is never read; it only makes a binding depend on the model's
 * revision, so QML calls the method again when the revision changes.
 */
#include "ui/quick/home-object.h"

#include "content/grid-size.h"
#include "content/story.h"
#include "model/model-surface.h"
#include "text/copy.h"
#include "ui/logic/home-layout.h"
#include "ui/logic/home-rules.h"
#include "ui/logic/slot-grid-geometry.h"

namespace pellowmar {

namespace {

// qobject_cast yields null both for a null model and for an object of another type, and every
// caller treats both as "no model".
PellowmarModelSurface* surface(QObject* model)
{
    return qobject_cast<PellowmarModelSurface*>(model);
}

// The source is the Chinese copy; Copy::text gives its wording in the model's language. A language
// code that fromRawValue does not recognise falls back to UILanguage::zh.
QString interfaceText(std::string_view source, const PellowmarModelSurface& model)
{
    const UILanguage language = UILanguage::fromRawValue(model.language().toStdString()).value_or(UILanguage::zh);
    return QString::fromStdString(Copy::text(source, language));
}

// Gathers every model flag the action bar rules read into one snapshot, so statusText and
// showsLayoutReview decide from the same facts. A publication or failure counts when its QVariant
// is valid, and a notice counts only when it is non-empty.
ActionBarFacts actionBarFacts(const PellowmarModelSurface& m)
{
    ActionBarFacts f;
    f.busy = m.busy();
    f.desktopPage = m.page() == AppPage::Desktop;
    f.readCount = m.readCount();
    f.emptyCells = m.draft().emptyCount;
    f.unappliedChanges = m.hasUnappliedChanges();
    f.published = m.publication().isValid();
    f.failure = m.failure().isValid();
    f.notice = !m.notice().isEmpty();
    f.live = m.live();
    f.located = m.located();
    f.moving = m.moving();
    f.occluded = m.occluded();
    f.overlayFailed = m.overlayFailed();
    f.resting = m.resting();
    f.layoutReviewRequired = m.layoutReviewRequired();
    return f;
}

// An entry that is not a number becomes 0 through toLongLong.
std::vector<std::int64_t> numbers(const QVariantList& list)
{
    std::vector<std::int64_t> values;
    values.reserve(size_t(list.size()));
    for (const QVariant& value : list)
        values.push_back(value.toLongLong());
    return values;
}

} // namespace

QVariantMap HomeObject::page(double width, double height) const
{
    const HomePageLayout l = homePageLayout({width, height});
    return {{"compact", l.compact}, {"padding", l.padding}, {"sectionSpacing", l.sectionSpacing},
        {"layoutSpacing", l.layoutSpacing}, {"cardGap", l.cardGap}, {"rightTopPadding", l.rightTopPadding},
        {"rightBottomPadding", l.rightBottomPadding}, {"stepThreeSize", l.stepThreeSize},
        {"countSize", l.countSize}, {"leftWidth", l.leftWidth},
        {"performerSectionHeight", l.performerSectionHeight}, {"headingHeight", l.headingHeight}};
}

QVariantList HomeObject::presets() const
{
    QVariantList list;
    // Rows and columns are wrapped as qint64 so that QML receives plain numbers; the order is that
    // of GridSize::presets().
    for (const GridSize& grid : GridSize::presets())
        list.push_back(QVariantMap {{"rows", qint64(grid.rows)}, {"columns", qint64(grid.columns)}});
    return list;
}

bool HomeObject::isPreset(int rows, int columns) const
{
    return isPresetLayout(rows, columns);
}

double HomeObject::diagramSquare(double width, double height, int rows, int columns) const
{
    return gridDiagramSquare({width, height}, rows, columns);
}

QVariantMap HomeObject::cellSize(double width, double height, int rows, int columns, double scale) const
{
    const SlotCellSize s = slotCellSize({width, height, rows, columns, scale});
    return {{"gap", s.gap}, {"side", s.side}, {"cardHeight", s.cardHeight}};
}

QPointF HomeObject::cellCentre(double width, double height, int rows, int columns, double scale, int index) const
{
    const Point p = slotCellCentre({width, height, rows, columns, scale}, index);
    return {p.x, p.y};
}

QVariantMap HomeObject::card(double width) const
{
    const SlotCardMetrics m = slotCardMetrics(width);
    return {{"padding", m.padding}, {"titleSize", m.titleSize}, {"detailSize", m.detailSize},
        {"textHeight", m.textHeight}, {"imageWidth", m.imageArea.width}, {"imageHeight", m.imageArea.height},
        {"showsTitle", m.showsTitle}, {"showsDetail", m.showsDetail}, {"showsBadge", m.showsBadge},
        {"badgeSize", m.badgeSize}, {"badgeInset", m.badgeInset}, {"chipTextSize", m.chipTextSize},
        {"plusSize", m.plusSize}, {"textSpacing", m.textSpacing}, {"textInset", m.textInset}};
}

// Rebuilds a Story from the current performer's record on every call. storyScenes becomes the
// scene list and each storyPairs entry becomes one list of scene ids. roleOf then decides; a scene
// with no role gives "".
QString HomeObject::shuffleRole(QObject* model, qint64 scene, int) const
{
    const PellowmarModelSurface* m = surface(model);
    if (!m)
        return {};
    const QVariant current = m->currentPerformer();
    // Without a PerformerRecord in the variant there is no story to ask, so there is no role.
    if (!current.canConvert<PerformerRecord>())
        return {};
    const PerformerRecord performer = current.value<PerformerRecord>();
    Story story;
    story.scenes = numbers(performer.storyScenes);
    for (const QVariant& pair : performer.storyPairs)
        story.pairs.push_back(numbers(pair.toList()));
    const auto role = story.roleOf(scene);
    if (!role)
        return {};
    return *role == Story::ShuffleRole::pair ? QStringLiteral("pair") : QStringLiteral("fixed");
}

QString HomeObject::statusText(QObject* model, int) const
{
    const PellowmarModelSurface* m = surface(model);
    if (!m)
        return {};
    const ActionBarFacts facts = actionBarFacts(*m);
    // actionBarStatus picks one case from the facts. Most cases return fixed copy in the model's
    // language; the status line and the notice are the model's own texts, passed through
    // unchanged.
    switch (actionBarStatus(facts)) {
    case ActionBarStatus::updatingDesktop:
        return interfaceText("正在更新桌面…", *m);
    case ActionBarStatus::modelStatusLine:
        return m->statusLine();
    // This status carries a count, so Copy formats it with the number of empty cells instead of
    // using fixed copy; three empty cells give that language's sentence with 3 in it.
    case ActionBarStatus::slotsStillEmpty: {
        const UILanguage language = UILanguage::fromRawValue(m->language().toStdString()).value_or(UILanguage::zh);
        return QString::fromStdString(Copy {language}.slotsStillEmpty(facts.emptyCells));
    }
    case ActionBarStatus::changedSinceApply:
        return interfaceText("搭配已修改，请应用并检测当前方案。", *m);
    case ActionBarStatus::notice:
        return m->notice();
    case ActionBarStatus::chooseThenPlace:
        return interfaceText("选好后，去桌面摆放小组件", *m);
    case ActionBarStatus::applied:
        return interfaceText("已应用到桌面", *m);
    }
    // Reached only for a status value outside the listed cases.
    return {};
}

bool HomeObject::showsLayoutReview(QObject* model, int) const
{
    const PellowmarModelSurface* m = surface(model);
    // The && short-circuits, so actionBarFacts is never called without a model.
    return m && actionBarShowsLayoutReview(actionBarFacts(*m));
}

QString HomeObject::applyTitle(QObject* model, int) const
{
    const PellowmarModelSurface* m = surface(model);
    if (!m)
        return {};
    // Qualified so that it calls the free rule and not this member of the same name; the same
    // holds for preparationState, firstPlaceable and customLayoutCellHeight. detectAgain falls
    // through to the return after the switch.
    switch (pellowmar::applyTitle(m->publication().isValid(), m->hasUnappliedChanges())) {
    case ApplyTitle::placeOnDesktop:
        return interfaceText("布置桌面", *m);
    case ApplyTitle::applyAndDetect:
        return interfaceText("应用并检测", *m);
    case ApplyTitle::detectAgain:
        break;
    }
    return interfaceText("重新检测", *m);
}

QString HomeObject::preparationState(QObject* model, int) const
{
    const PellowmarModelSurface* m = surface(model);
    if (!m)
        return QStringLiteral("nothing");
    // The four flags are passed in this order: unavailable, load error present, performer loading,
    // dialog open. The rule decides which one wins.
    switch (pellowmar::preparationState(m->currentPerformerUnavailable(), !m->performerLoadError().isEmpty(),
        m->loadingPerformer().isValid(), m->dialog().isValid())) {
    case PreparationState::unavailable:
        return QStringLiteral("unavailable");
    case PreparationState::failed:
        return QStringLiteral("failed");
    case PreparationState::loading:
        return QStringLiteral("loading");
    case PreparationState::idle:
        return QStringLiteral("idle");
    case PreparationState::nothing:
        break;
    }
    // Also reached for the nothing case, so that every path returns a string.
    return QStringLiteral("nothing");
}

QString HomeObject::percent(double progress) const
{
    return QString::fromStdString(progressPercent(progress));
}

QVariantMap HomeObject::scenePicker(int offered, double height) const
{
    const ScenePickerGrid g = scenePickerGrid(offered, height);
    return {{"rows", g.rows}, {"cardHeight", g.cardHeight}, {"nameSize", g.nameSize}};
}

// Asks canPlace for each scene id in list order and returns the index of the first true. For
// answers false, true, true it returns 1; with none placeable, an empty list or no model it
// returns -1.
int HomeObject::firstPlaceable(QObject* model, const QVariantList& scenes, int) const
{
    const PellowmarModelSurface* m = surface(model);
    if (!m)
        return -1;
    std::vector<bool> placeable;
    for (const QVariant& scene : scenes)
        placeable.push_back(m->canPlace(scene.toLongLong()));
    return pellowmar::firstPlaceable(placeable).value_or(-1);
}

int HomeObject::customLayoutsFocus(const QVariantList& offered, int draftRows, int draftColumns) const
{
    std::vector<std::pair<int, int>> grids;
    for (const QVariant& value : offered) {
        // Each offered entry is read as a GridSizeRecord. The rule receives the pairs in the same
        // order, so its index is an index into offered.
        const auto grid = value.value<GridSizeRecord>();
        grids.emplace_back(grid.rows, grid.columns);
    }
    return customLayoutsFirstFocus(grids, draftRows, draftColumns).value_or(-1);
}

double HomeObject::customLayoutCellHeight(double height) const
{
    return pellowmar::customLayoutCellHeight(height);
}

} // namespace pellowmar
