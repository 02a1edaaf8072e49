#include "tests/ui/view-fixture.h"

#include "tests/ui/find-item.h"
#include "ui/quick/ui-registration.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QTest>

namespace pellowmar::test {

void ViewFixture::SetUpTestSuite()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "ui-view-tests";
        static char* argv[] = {name, nullptr};
        // The software renderer draws the same everywhere, with or without a GPU.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        new QGuiApplication(argc, argv);
    }
}

ViewFixture::ViewFixture()
    : engine(std::make_unique<QQmlEngine>())
{
    prepareViewEngine(*engine, &model);
}

ViewFixture::~ViewFixture()
{
    root.reset();
    window.reset();
    engine.reset();
}

QQuickItem* ViewFixture::show(const QString& body, QSize size)
{
    QQmlComponent component(engine.get());
    component.setData(("import QtQuick\nimport Pellowmar.Model\nimport Pellowmar.Ui\n" + body).toUtf8(),
        QUrl::fromLocalFile(QStringLiteral("/ui-tests/view.qml")));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QObject* made = component.beginCreate(engine->rootContext());
    if (made && made->metaObject()->indexOfProperty("appModel") >= 0)
        component.setInitialProperties(made, {{"appModel", QVariant::fromValue<QObject*>(&model)}});
    component.completeCreate();
    root.reset(qobject_cast<QQuickItem*>(made));
    if (!root) {
        ADD_FAILURE() << "not an item: " << component.errorString().toStdString();
        delete made;
        return nullptr;
    }
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    root->setParentItem(window->contentItem());
    root->setSize(size);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->requestActivate();
    settle();
    return root.get();
}

QQuickItem* ViewFixture::item(const char* objectName) const
{
    QQuickItem* found = root ? findItem(root.get(), QString::fromLatin1(objectName)) : nullptr;
    if (!found)
        ADD_FAILURE() << "no item " << objectName;
    return found;
}

QRectF ViewFixture::frame(const char* objectName) const
{
    QQuickItem* found = item(objectName);
    return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
}

QPoint ViewFixture::centre(const char* objectName) const
{
    return frame(objectName).center().toPoint();
}

void ViewFixture::settle()
{
    QCoreApplication::processEvents();
    QTest::qWait(20);
}

} // namespace pellowmar::test
