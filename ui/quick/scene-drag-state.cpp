/*
 * Wraps SceneDragController for QML. The constructor wires the controller's hooks to the model
 * surface, a child timer and this object's signals, and every invokable forwards a gesture
 * straight to the controller. Each layout setter copies the controller's current layout, changes
 * one field and goes through updateLayout(). Each controller change raises revision_, so QML
 * bindings on offset() and lifted() evaluate again.
 */
#include "ui/quick/scene-drag-state.h"

#include "model/model-surface.h"

#include <QTimer>

namespace pellowmar {

namespace {

// Converts the model's draft to the controller's plain form. An invalid cell becomes an empty
// optional and any other becomes its value as a long long, in the same order.
DraftSnapshot snapshot(const DraftRecord& draft)
{
    DraftSnapshot s;
    s.rows = draft.rows;
    s.columns = draft.columns;
    for (const QVariant& cell : draft.cells) {
        if (cell.isValid())
            s.cells.emplace_back(cell.toLongLong());
        else
            s.cells.emplace_back(std::nullopt);
    }
    return s;
}

} // namespace

SceneDragState::SceneDragState(QObject* parent)
    : QObject(parent)
{
    SceneDragController::Hooks hooks;
    // A drag is allowed only with a model that is not busy, with no dialog open and on the desktop
    // page.
    hooks.mayDrag = [this] {
        return model_ && !model_->busy() && !model_->dialog().isValid() && model_->page() == AppPage::Desktop;
    };
    // Without a model the controller sees an empty draft.
    hooks.draft = [this] { return model_ ? snapshot(model_->draft()) : DraftSnapshot {}; };
    // A move without a model reports failure, as a failed swap does.
    hooks.move = [this](int from, int to) { return model_ && model_->swapScenes(from, to); };
    hooks.focusSlot = [this](int slot) { emit focusSlot(slot); };
    hooks.dragCursor = [this](bool on) { emit dragCursor(on); };
    // The timer is a child: a drag still settling when the grid goes away
    // never completes.
    hooks.after = [this](double seconds, std::function<void()> work) {
        // Seconds become whole milliseconds by truncation: 0.25 gives 250.
        QTimer::singleShot(int(seconds * 1000), this, std::move(work));
    };
    hooks.changed = [this] {
        // The revision is raised first, so anything reacting to changed already reads the new
        // value.
        ++revision_;
        emit changed();
    };
    controller_ = std::make_unique<SceneDragController>(std::move(hooks));
}

SceneDragState::~SceneDragState() = default;

QObject* SceneDragState::model() const
{
    return model_;
}

void SceneDragState::setModel(QObject* model)
{
    auto* surface = qobject_cast<PellowmarModelSurface*>(model);
    if (surface == model_)
        return;
    // A drag begun against the old model's draft ends without a move before the model is replaced.
    controller_->cancel();
    model_ = surface;
    emit modelChanged();
}

void SceneDragState::updateLayout(const SlotGridLayout& layout)
{
    const SlotGridLayout& old = controller_->layout();
    // Only a real change cancels a drag, so QML setting the same size again does not interrupt
    // one.
    if (layout.width == old.width && layout.height == old.height && layout.rows == old.rows
        && layout.columns == old.columns && layout.displayScale == old.displayScale)
        return;
    // A new size moves every cell: a drag measured against the old cells ends.
    controller_->cancel();
    controller_->setLayout(layout);
    emit layoutChanged();
}

void SceneDragState::setGridWidth(double width)
{
    SlotGridLayout layout = controller_->layout();
    layout.width = width;
    updateLayout(layout);
}

void SceneDragState::setGridHeight(double height)
{
    SlotGridLayout layout = controller_->layout();
    layout.height = height;
    updateLayout(layout);
}

void SceneDragState::setRows(int rows)
{
    SlotGridLayout layout = controller_->layout();
    layout.rows = rows;
    updateLayout(layout);
}

void SceneDragState::setColumns(int columns)
{
    SlotGridLayout layout = controller_->layout();
    layout.columns = columns;
    updateLayout(layout);
}

void SceneDragState::setDisplayScale(double scale)
{
    SlotGridLayout layout = controller_->layout();
    layout.displayScale = scale;
    updateLayout(layout);
}

void SceneDragState::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    controller_->setReduceMotion(on);
    emit reduceMotionChanged();
}

void SceneDragState::change(int slot, double dx, double dy)
{
    controller_->change(slot, {dx, dy});
}

void SceneDragState::end(int slot, double dx, double dy, double x, double y)
{
    controller_->end(slot, {dx, dy}, {x, y});
}

void SceneDragState::gestureEnded()
{
    controller_->gestureEnded();
}

bool SceneDragState::escape()
{
    return controller_->escape();
}

void SceneDragState::cancel()
{
    controller_->cancel();
}

void SceneDragState::moveByOne(int slot, int delta)
{
    controller_->moveByOne(slot, delta);
}

QPointF SceneDragState::offset(int slot) const
{
    const Point p = controller_->displayOffset(slot);
    return {p.x, p.y};
}

bool SceneDragState::lifted(int slot) const
{
    return controller_->lifted(slot);
}

} // namespace pellowmar
