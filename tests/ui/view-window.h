#pragma once
// A view made from a QML snippet for a test, shown in a window of its own.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>

#include <memory>

namespace pellowmar::test {

// Makes the program's application for views, once: drawn by the software
// renderer, which draws the same everywhere, with or without a GPU.
void startViewApplication();

// Makes `body`, one QML object after the imports of QtQuick, Pellowmar.Model
// and Pellowmar.Ui, with `appModel` set when the object has that property,
// into `root`, and shows it in a new `window` of `size` that it fills. Gives
// back the root, or null after failing the test when the snippet makes no
// item. The window is not yet exposed.
QQuickItem* showView(QQmlEngine& engine, const QString& body, QObject* appModel, QSize size,
    std::unique_ptr<QQuickItem>& root, std::unique_ptr<QQuickWindow>& window);

// The item of that object name below `root`, failing the test when there is
// none.
QQuickItem* requiredItem(QQuickItem* root, const char* objectName);

} // namespace pellowmar::test
