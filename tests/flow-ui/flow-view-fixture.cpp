/*
 * Adds two helpers to the flow view fixture: one shows a view once the application is active, with
 * its calls cleared, and one clicks a named item's centre.
 */
#include "tests/flow-ui/flow-view-fixture.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace pellowmar::test {

QQuickItem* FlowViewFixture::showActive(const QString& body, QSize size)
{
    QQuickItem* shown = show(body, size);
    // Waits at most one second for the active state, then settles.
    EXPECT_TRUE(QTest::qWaitFor([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }, 1000));
    settle();
    model.clearCalls();
    return shown;
}

void FlowViewFixture::click(const char* objectName)
{
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre(objectName));
    settle();
}

} // namespace pellowmar::test
