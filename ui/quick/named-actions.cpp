/*
 * Attaching NamedActions to an item queues install, which registers a NamedActionsElement for the
 * item with QAccessible, replacing any element Qt Quick already made. The element reads role, name
 * and description from the item's Accessible attached properties on every question, and it answers
 * parent and children by walking the item tree. It lists the press action followed by the
 * NamedActions names. Running a named action emits triggered with its index; press is forwarded to
 * the Accessible attached object. The element holds the NamedActions weakly, so once that is gone
 * only press is listed and doAction does nothing.
 */
#include "ui/quick/named-actions.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>

namespace pellowmar {

namespace {

// The item's own accessible element with the named actions added. Reads what
// the QML file declares through the item's Accessible attached properties.
class NamedActionsElement : public QAccessibleObject, public QAccessibleActionInterface {
public:
    NamedActionsElement(QQuickItem* item, NamedActions* actions)
        : QAccessibleObject(item)
        , actions_(actions)
    {
    }

    QQuickItem* item() const { return static_cast<QQuickItem*>(object()); }

    QWindow* window() const override { return item() ? item()->window() : nullptr; }

    // Climbs to the nearest ancestor item that has an accessible element. It stops at the window's
    // content item, so that the window itself becomes the parent.
    QAccessibleInterface* parent() const override
    {
        QQuickItem* at = item() ? item()->parentItem() : nullptr;
        QQuickWindow* shownIn = item() ? item()->window() : nullptr;
        for (; at; at = at->parentItem()) {
            if (shownIn && at == shownIn->contentItem())
                break;
            if (QAccessibleInterface* found = QAccessible::queryAccessibleInterface(at))
                return found;
        }
        return shownIn ? QAccessible::queryAccessibleInterface(shownIn) : nullptr;
    }

    // The children are recollected on every call, so childCount, child and indexOfChild agree only
    // while the item tree stays the same between calls.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QQuickItem*> items = children();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A child that is not a QQuickItem, or is not among the collected items, gives -1.
        return child ? int(children().indexOf(qobject_cast<QQuickItem*>(child->object()))) : -1;
    }

    QString text(QAccessible::Text kind) const override
    {
        switch (kind) {
        case QAccessible::Name:
            return declared("name").toString();
        case QAccessible::Description:
            return declared("description").toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!item() || !item()->window())
            return {};
        // Maps the item's own rectangle into scene coordinates, then moves its top-left corner to
        // screen coordinates through the window; the size stays the scene size.
        const QRectF inScene = item()->mapRectToScene(QRectF(0, 0, item()->width(), item()->height()));
        return QRect(item()->window()->mapToGlobal(inScene.topLeft().toPoint()), inScene.size().toSize());
    }

    QAccessible::Role role() const override
    {
        const QVariant declaredRole = declared("role");
        // An item that declares no role reports itself as a button.
        return declaredRole.isValid() ? QAccessible::Role(declaredRole.toInt()) : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!item())
            return s;
        s.invisible = !item()->isVisible();
        s.disabled = !item()->isEnabled();
        s.focusable = item()->activeFocusOnTab();
        s.focused = item()->hasActiveFocus();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        // Press always comes first, so the name at index i is listed at position i+1, while
        // triggered receives i. With names ["a", "b"] the list is press, a, b, and running b emits
        // 1.
        return QStringList {pressAction()} + (actions_ ? actions_->names() : QStringList {});
    }
    QString localizedActionName(const QString& name) const override
    {
        // Custom names are already in the interface language, so they are returned as given.
        return name == pressAction() ? QAccessibleActionInterface::localizedActionName(name) : name;
    }
    QString localizedActionDescription(const QString& name) const override { return localizedActionName(name); }
    void doAction(const QString& name) override
    {
        if (!item() || !actions_)
            return;
        if (name == pressAction()) {
            // What the item's Accessible.onPressAction handler does.
            if (QObject* attached = accessibleAttached())
                QMetaObject::invokeMethod(attached, "pressAction");
            return;
        }
        // With duplicate names indexOf finds the first, so a later duplicate always triggers the
        // earlier index.
        const qsizetype index = actions_->names().indexOf(name);
        if (index >= 0)
            emit actions_->triggered(int(index));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A property of the item's Accessible attached object, as the QML file
    // set it; invalid when the file set none.
    QVariant declared(const char* name) const
    {
        if (!item())
            return {};
        // The path "Accessible.<name>" is resolved in the item's QML context.
        QQmlProperty property(item(), QStringLiteral("Accessible.") + QLatin1String(name), qmlContext(item()));
        return property.isValid() ? property.read() : QVariant();
    }

    QObject* accessibleAttached() const
    {
        // Finds the attached object by class name among the item's QObject children; the result is
        // null when the item has no Accessible attachment.
        for (QObject* child : item()->children()) {
            if (child->inherits("QQuickAccessibleAttached"))
                return child;
        }
        return nullptr;
    }

    // The accessible items under this one, looking through the ones that
    // are not accessible themselves, as Qt Quick lists them.
    QList<QQuickItem*> children() const
    {
        QList<QQuickItem*> found;
        if (item())
            collect(item(), found);
        return found;
    }
    // Descends only through items that have no element of their own, so the children of an
    // accessible child belong to that child and not to this list.
    static void collect(QQuickItem* under, QList<QQuickItem*>& found)
    {
        for (QQuickItem* child : under->childItems()) {
            if (QAccessible::queryAccessibleInterface(child))
                found.append(child);
            else
                collect(child, found);
        }
    }

    QPointer<NamedActions> actions_;
};

} // namespace

NamedActions::NamedActions(QObject* parent)
    : QObject(parent)
{
    // After the item's own Accessible properties are set.
    QMetaObject::invokeMethod(this, &NamedActions::install, Qt::QueuedConnection);
}

// The attached object's parent is the object it is attached to, so item() returns null when that
// object is not a QQuickItem.
NamedActions* NamedActions::qmlAttachedProperties(QObject* object)
{
    return new NamedActions(object);
}

QQuickItem* NamedActions::item() const
{
    return qobject_cast<QQuickItem*>(parent());
}

void NamedActions::setNames(const QStringList& names)
{
    // The same list emits nothing.
    if (names == names_)
        return;
    names_ = names;
    emit namesChanged();
}

void NamedActions::install()
{
    QQuickItem* shown = item();
    if (!shown)
        return;
    // Qt Quick may have made the item's element already (a screen reader
    // asked, or the item announced itself); the one with the names replaces
    // it, and every later question about the item finds it.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(shown)) {
        // An element of this kind is already in place, so a repeated install does not replace it
        // again.
        if (dynamic_cast<NamedActionsElement*>(made))
            return;
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    // The registered element is owned by the accessibility framework from then on.
    QAccessible::registerAccessibleInterface(new NamedActionsElement(shown, this));
}

} // namespace pellowmar
