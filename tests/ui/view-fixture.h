#pragma once
// Views made offscreen over the recording fake model: a QML snippet (with
// `appModel` set to the fake) in a window of a given size, shown and ready for
// QTest's mouse and keys.
#include "tests/support/fake-model.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace pellowmar::test {

class ViewFixture : public testing::Test {
protected:
    static void SetUpTestSuite();

    ViewFixture();
    ~ViewFixture() override;

    // `body` is one QML object; the imports of QtQuick, Pellowmar.Model and
    // Pellowmar.Ui come first. The object gets `appModel` when it has one.
    QQuickItem* show(const QString& body, QSize size = {760, 640});
    // The item of that object name, failing the test when there is none.
    QQuickItem* item(const char* objectName) const;
    // The item's rectangle in window coordinates.
    QRectF frame(const char* objectName) const;
    QPoint centre(const char* objectName) const;
    // Lets pending events and bindings run.
    void settle();

    FakePellowmarModel model;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> root;
};

} // namespace pellowmar::test
