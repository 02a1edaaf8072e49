#pragma once
// `CursorArea`: an item that shows one of the window's hand cursors while the
// pointer is over it (kind "point", "grab" or "grabbing"), or the arrow (kind
// "" : no cursor of our own, so that a pointing cursor behind a panel does not
// show through). A disabled area shows the arrow. Qt picks the cursor of the
// topmost item under the pointer that has one, so a control's area wins over a
// panel's and a panel's over the backdrop's.
//
// `Cursors.beginSceneDrag()` shows the closed hand everywhere until
// `Cursors.endSceneDrag()`, whatever lies under the pointer.
#include "ui/logic/cursor-shapes.h"

#include <QCursor>
#include <QImage>
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pellowmar {

// The cursor image at `scale` device pixels per point (32 x 32 points).
QImage cursorImage(InteractionCursor cursor, double scale);
// The process's cursor of that kind, made once on first use.
const QCursor& interactionCursor(InteractionCursor cursor);
std::optional<InteractionCursor> interactionCursorNamed(const QString& name);

class CursorArea : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)

public:
    explicit CursorArea(QQuickItem* parent = nullptr);

    QString kind() const { return kind_; }
    void setKind(const QString& kind);

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

signals:
    void kindChanged();

private:
    void apply();

    QString kind_ = QStringLiteral("point");
};

class CursorsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Cursors)
    QML_SINGLETON
    Q_PROPERTY(bool sceneDragActive READ sceneDragActive NOTIFY sceneDragActiveChanged)

public:
    using QObject::QObject;
    ~CursorsObject() override;

    bool sceneDragActive() const;
    Q_INVOKABLE void beginSceneDrag();
    Q_INVOKABLE void endSceneDrag();

signals:
    void sceneDragActiveChanged();

private:
    bool active_ = false;
};

} // namespace pellowmar
