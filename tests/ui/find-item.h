#pragma once
// The item of an object name in the visual tree below `item`, itself included,
// so that items made by loaders and repeaters count wherever their QObject
// parent is. Null when there is none.
#include <QQuickItem>
#include <QString>

namespace pellowmar::test {

inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace pellowmar::test
