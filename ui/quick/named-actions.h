#pragma once
// `NamedActions`: accessibility actions with names of their own on an item.
// Qt Quick offers screen readers only its standard actions (press, increase,
// ...), whose names say nothing of what a slot card's moves do:
//
//   SlotCard {
//       NamedActions.names: [Texts.text("向前移动", lang), Texts.text("向后移动", lang)]
//       NamedActions.onTriggered: (index) => ...
//   }
//
// The item's accessible element then lists its press action followed by these
// names, already in the interface language; running one emits `triggered`
// with its index. Everything else the element reports (role, name, state,
// children) comes from the item's Accessible properties as usual.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace pellowmar {

class NamedActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("NamedActions is an attached property")
    QML_ATTACHED(NamedActions)
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY namesChanged)

public:
    explicit NamedActions(QObject* parent = nullptr);
    static NamedActions* qmlAttachedProperties(QObject* object);

    QStringList names() const { return names_; }
    void setNames(const QStringList& names);
    QQuickItem* item() const;

signals:
    void namesChanged();
    void triggered(int index);

private:
    void install();

    QStringList names_;
};

} // namespace pellowmar
