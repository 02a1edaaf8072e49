/*
 * Sets up each view test: the suite shares one application, and each test gets a fresh QML engine
 * prepared over the fake model. show builds the snippet through showView, waits until the window
 * is exposed, activates it and settles events, so bindings and layout have run before any
 * assertion or QTest input. item, frame and centre then look up named items under that root.
 */
#include "tests/ui/view-fixture.h"

#include "tests/ui/view-window.h"
#include "ui/quick/ui-registration.h"

#include <QCoreApplication>
#include <QTest>

namespace pellowmar::test {

void ViewFixture::SetUpTestSuite()
{
    startViewApplication();
}

ViewFixture::ViewFixture()
    : engine(std::make_unique<QQmlEngine>())
{
    prepareViewEngine(*engine, &model);
}

ViewFixture::~ViewFixture()
{
    // The root goes before the window whose content item holds it, and both go before the engine
    // that owns their QML types.
    root.reset();
    window.reset();
    engine.reset();
}

QQuickItem* ViewFixture::show(const QString& body, QSize size)
{
    if (!showView(*engine, body, &model, size, root, window))
        return nullptr;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->requestActivate();
    settle();
    return root.get();
}

QQuickItem* ViewFixture::item(const char* objectName) const
{
    return requiredItem(root.get(), objectName);
}

QRectF ViewFixture::frame(const char* objectName) const
{
    QQuickItem* found = item(objectName);
    // A missing item gives an empty rectangle, whose centre is the origin; item() has already
    // failed the test by then.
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
