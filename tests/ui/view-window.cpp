/*
 * Makes views for the tests. startViewApplication creates the single QGuiApplication with the
 * software renderer. showView compiles a QML snippet behind the standard imports, hands it the
 * model and parents it into a new window, and requiredItem finds named items below a root.
 * Failures are reported through gtest's ADD_FAILURE and a null return, not by throwing.
 */
#include "tests/ui/view-window.h"

#include "tests/ui/find-item.h"

#include <QGuiApplication>
#include <QQmlComponent>

#include <gtest/gtest.h>

namespace pellowmar::test {

void startViewApplication()
{
    // The guard lets every suite in one process share the first application; argc and argv are
    // static because a Qt application needs them to stay valid for its whole life.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ui-view-tests";
        static char* argv[] = {name, nullptr};
        // The graphics API has to be chosen before any window exists.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        new QGuiApplication(argc, argv);
    }
}

QQuickItem* showView(QQmlEngine& engine, const QString& body, QObject* appModel, QSize size,
    std::unique_ptr<QQuickItem>& root, std::unique_ptr<QQuickWindow>& window)
{
    QQmlComponent component(&engine);
    component.setData(("import QtQuick\nimport Pellowmar.Model\nimport Pellowmar.Ui\n" + body).toUtf8(),
        QUrl::fromLocalFile(QStringLiteral("/ui-tests/view.qml")));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // beginCreate stops before completion, so appModel is set as an initial property and bindings
    // reading it see the model from the start.
    QObject* made = component.beginCreate(engine.rootContext());
    if (made && made->metaObject()->indexOfProperty("appModel") >= 0)
        component.setInitialProperties(made, {{"appModel", QVariant::fromValue(appModel)}});
    component.completeCreate();
    root.reset(qobject_cast<QQuickItem*>(made));
    if (!root) {
        ADD_FAILURE() << "not an item: " << component.errorString().toStdString();
        // root did not take the object, because qobject_cast gave null, so it is deleted here.
        delete made;
        return nullptr;
    }
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    // The root is sized to the window by hand because being a child of the content item does not
    // resize it.
    root->setParentItem(window->contentItem());
    root->setSize(size);
    window->show();
    return root.get();
}

QQuickItem* requiredItem(QQuickItem* root, const char* objectName)
{
    QQuickItem* found = root ? findItem(root, QString::fromLatin1(objectName)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no item " << objectName;
    return found;
}

} // namespace pellowmar::test
