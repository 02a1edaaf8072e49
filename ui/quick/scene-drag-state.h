#pragma once
// `SceneDrag`: the slot grid's drag-to-reorder (SceneDragController) for
// QML, over the model it moves scenes in. The grid feeds it its size and the
// gestures of its cards and places every card at `offset(slot)`; the settle
// delay runs on a timer of its own, so a drag that ends with the grid ends
// with it.
#include "ui/logic/scene-drag.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pellowmar {

class PellowmarModelSurface;

class SceneDragState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SceneDrag)
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY layoutChanged)
    Q_PROPERTY(double gridHeight READ gridHeight WRITE setGridHeight NOTIFY layoutChanged)
    Q_PROPERTY(int rows READ rows WRITE setRows NOTIFY layoutChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY layoutChanged)
    Q_PROPERTY(double displayScale READ displayScale WRITE setDisplayScale NOTIFY layoutChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // Raised on every change of the drag; bindings of offset() read it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool settling READ settling NOTIFY changed)
    Q_PROPERTY(int source READ source NOTIFY changed) // -1 without a drag
    // The card held under the pointer, not yet released; -1 when none.
    Q_PROPERTY(int liftedSlot READ liftedSlot NOTIFY changed)

public:
    explicit SceneDragState(QObject* parent = nullptr);
    ~SceneDragState() override;

    QObject* model() const;
    void setModel(QObject* model);
    double gridWidth() const { return controller_->layout().width; }
    void setGridWidth(double width);
    double gridHeight() const { return controller_->layout().height; }
    void setGridHeight(double height);
    int rows() const { return controller_->layout().rows; }
    void setRows(int rows);
    int columns() const { return controller_->layout().columns; }
    void setColumns(int columns);
    double displayScale() const { return controller_->layout().displayScale; }
    void setDisplayScale(double scale);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool on);

    int revision() const { return revision_; }
    bool active() const { return controller_->active(); }
    bool settling() const { return controller_->settling(); }
    int source() const { return controller_->source().value_or(-1); }
    int liftedSlot() const { return controller_->settling() ? -1 : source(); }

    // The gesture of the card of `slot`, from where it began (dx, dy) and,
    // at its end, where it was released in the grid's space (x, y).
    Q_INVOKABLE void change(int slot, double dx, double dy);
    Q_INVOKABLE void end(int slot, double dx, double dy, double x, double y);
    Q_INVOKABLE void gestureEnded();
    Q_INVOKABLE bool escape();
    // Ends a drag at once without a move (the draft, the dialog, the busy
    // flag or the grid's size changed).
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void moveByOne(int slot, int delta);
    Q_INVOKABLE QPointF offset(int slot) const;
    Q_INVOKABLE bool lifted(int slot) const;

signals:
    void modelChanged();
    void layoutChanged();
    void reduceMotionChanged();
    void changed();
    // Keyboard focus to the card of `slot`.
    void focusSlot(int slot);
    // The closed hand everywhere in the window, on or off.
    void dragCursor(bool on);

private:
    void updateLayout(const SlotGridLayout& layout);

    QPointer<PellowmarModelSurface> model_;
    std::unique_ptr<SceneDragController> controller_;
    bool reduceMotion_ = false;
    int revision_ = 0;
};

} // namespace pellowmar
