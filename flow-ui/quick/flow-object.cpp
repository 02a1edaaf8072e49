/*
 * Turns the flow rules' results into QVariant maps and lists for the QML flow pages. Each model
 * question casts the model to PellowmarModelSurface and returns an empty value, or false, when it
 * is not one; it then reads the surface's state and localises source texts with Copy for that
 * state's language. Enum values reach QML as the Latin-1 names from actionName and stateName, and
 * act maps those same action names back onto calls on the surface.
 */
#include "flow-ui/quick/flow-object.h"

#include "flow-ui/logic/download-screen.h"
#include "flow-ui/logic/flow-pages.h"
#include "model/model-state.h"
#include "model/model-surface.h"
#include "text/copy.h"
#include "ui/logic/home-rules.h"

namespace pellowmar {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

PellowmarModelSurface* surface(QObject* model)
{
    return qobject_cast<PellowmarModelSurface*>(model);
}

// A code that fromRawValue does not recognise falls back to UILanguage::zh instead of failing.
UILanguage languageOf(const QString& code)
{
    return UILanguage::fromRawValue(code.toStdString()).value_or(UILanguage::zh);
}

// These names are the strings act compares against; a value outside the listed cases yields an
// empty name, which act ignores.
const char* actionName(ProcessAction action)
{
    switch (action) {
    case ProcessAction::cancelLocate:
        return "cancelLocate";
    case ProcessAction::openDesktop:
        return "openDesktop";
    case ProcessAction::showPlacementGuide:
        return "showPlacementGuide";
    case ProcessAction::retry:
        return "retry";
    case ProcessAction::startPerformance:
        return "startPerformance";
    }
    return "";
}

// Pending and any unlisted value both read as "pending".
const char* stateName(StepState state)
{
    switch (state) {
    case StepState::done:
        return "done";
    case StepState::active:
        return "active";
    case StepState::pending:
        break;
    }
    return "pending";
}

} // namespace

// The int from QML is cast straight to AppPage; "process" is also what any kind after the switch
// reads as.
QString FlowObject::pageKind(int page) const
{
    switch (flowPageKind(static_cast<AppPage>(page))) {
    case FlowPageKind::permission:
        return QStringLiteral("permission");
    case FlowPageKind::placement:
        return QStringLiteral("placement");
    case FlowPageKind::process:
        break;
    }
    return QStringLiteral("process");
}

QVariantMap FlowObject::heading(QObject* model, int) const
{
    const auto* m = surface(model);
    if (!m)
        return {};
    // The heading rule takes the surface's detection status text along with the state.
    const ProcessHeading heading = processHeading(m->state(), m->detectionStatusText().toStdString());
    QStringList lines;
    for (const std::string& line : heading.lines)
        lines << qt(line);
    return {{"title", qt(heading.title)}, {"lines", lines}};
}

bool FlowObject::showsProgress(QObject* model, int) const
{
    const auto* m = surface(model);
    return m && showsDetectionProgress(m->state());
}

QVariantList FlowObject::buttons(QObject* model, int) const
{
    const auto* m = surface(model);
    if (!m)
        return {};
    QVariantList list;
    // Button titles are source texts localised here; the tone is passed through unchanged.
    for (const ProcessButton& button : processButtons(m->state().page))
        list << QVariantMap {{"title", qt(Copy::text(button.title, m->state().language))},
            {"primary", button.primary}, {"tone", qt(button.tone)}, {"action", QString::fromLatin1(actionName(button.action))}};
    return list;
}

QVariantList FlowObject::steps(QObject* model, int) const
{
    const auto* m = surface(model);
    if (!m)
        return {};
    // The source titles of the four rows, indexed by the DetectionStep value 0 to 3 that the loop
    // below casts from.
    static constexpr const char* titles[] = {"检查小组件清单", "识别编号与排列", "等候小组件读取", "核对场景画面"};
    const ModelState& s = m->state();
    QVariantList list;
    // Each row's count is the surface's count for that step over the state's total, e.g. 2 of 5
    // reads "2 / 5"; the symbol also depends on whether the state holds a failure.
    for (int i = 0; i < 4; ++i) {
        const auto step = static_cast<DetectionStep>(i);
        const StepState state = stepState(step, s.detectionStep);
        list << QVariantMap {{"title", qt(Copy::text(titles[i], s.language))}, {"state", QString::fromLatin1(stateName(state))},
            {"symbol", qt(stepSymbol(state, s.failure.has_value()))},
            {"count", QStringLiteral("%1 / %2").arg(m->detectionCount(step)).arg(s.detectionTotal)}};
    }
    return list;
}

QVariantList FlowObject::chips(QObject* model, int) const
{
    const auto* m = surface(model);
    if (!m)
        return {};
    const ModelState& s = m->state();
    QVariantList list;
    // One chip per entry of detectionIdentities, in that order.
    for (int slot : s.detectionIdentities) {
        // The slot is zero-based: the shown number is slot + 1 padded to two digits, so slot 0
        // reads "01" and slot 11 reads "12".
        const QString number = QStringLiteral("%1").arg(slot + 1, 2, 10, QLatin1Char('0'));
        // Confirmed wins over identified; anything else reads as pending, both in the state name
        // and in the label.
        const ChipState state = chipState(s, slot);
        const char* stateText = state == ChipState::confirmed ? "confirmed" : state == ChipState::identified ? "identified" : "pending";
        const char* label = state == ChipState::confirmed ? "场景已确认" : state == ChipState::identified ? "编号已识别" : "尚未确认";
        list << QVariantMap {{"slot", slot}, {"number", number}, {"state", QString::fromLatin1(stateText)},
            {"label", number + QStringLiteral(" · ") + qt(Copy::text(label, s.language))}};
    }
    return list;
}

// Matches the names actionName produces; an unknown name does nothing.
void FlowObject::act(QObject* model, const QString& action) const
{
    auto* m = surface(model);
    if (!m)
        return;
    if (action == QLatin1String("cancelLocate")) {
        m->cancelLocate();
    } else if (action == QLatin1String("openDesktop")) {
        m->openPage(AppPage::Desktop);
    } else if (action == QLatin1String("showPlacementGuide")) {
        m->showPlacementGuide();
    } else if (action == QLatin1String("retry")) {
        // Retrying repeats the last locate: retryKind turns the state's lastKind into the reason
        // and the page to return to.
        const LocateKind kind = retryKind(m->state().lastKind);
        m->locate(kind.reason, kind.returnPage);
    } else if (action == QLatin1String("startPerformance")) {
        // The model is set live first, then the same desktop page as openDesktop is opened.
        m->setLive(true);
        m->openPage(AppPage::Desktop);
    }
}

QVariantMap FlowObject::placement(QObject* model, int) const
{
    auto* m = surface(model);
    if (!m)
        return {};
    const ModelState& s = m->state();
    const Copy copy {s.language};
    const GridSizeRecord grid = m->placementGrid();
    // Cells count the placement grid, e.g. 2 rows by 3 columns gives 6; published is the published
    // composition's cell count, left empty when nothing is published, and both go to the
    // instruction and gallery-link rules.
    const int cells = grid.rows * grid.columns;
    std::optional<int> published;
    if (s.publication)
        published = static_cast<int>(s.publication->composition.grid.rows * s.publication->composition.grid.columns);
    // A missing gallery link becomes an empty string.
    return {{"title", qt(copy.placeLittleWorlds(cells))},
        {"instruction", qt(placementInstructionText(cells, published, s.language))},
        {"galleryLink", qt(placementGalleryLink(cells, published, s.language).value_or(std::string()))},
        {"rows", grid.rows},
        {"columns", grid.columns}, {"grid", qt(copy.equalSizeGrid(grid.rows, grid.columns))},
        {"cardText", qt(placementCardText(cells, s.language))},
        {"diagramLabel", qt(copy.placementDiagram(grid.rows, grid.columns))}};
}

// An unrecognised language code shows the steps in UILanguage::zh.
QStringList FlowObject::guideSteps(bool compact, const QString& language) const
{
    QStringList list;
    for (const std::string& step : permissionGuideSteps(compact, languageOf(language)))
        list << qt(step);
    return list;
}

// The bar's fill and its percent text both come from the download-screen rules, so QML does no
// arithmetic of its own.
double FlowObject::barFill(double fraction) const
{
    return downloadBarFill(fraction);
}

QString FlowObject::percent(double fraction) const
{
    return qt(progressPercent(fraction));
}

QString FlowObject::productName(const QString& language) const
{
    // The name is a string_view, so it is copied with its explicit size rather than read up to a
    // terminating null.
    const std::string_view name = pellowmar::productName(languageOf(language));
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace pellowmar
