#pragma once
// Reading the model through QML in tests: the model's enumerations and surface
// registered as the views register them, and a component whose properties are
// bindings on the model, made offscreen.
#include "model/model-surface.h"

#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace pellowmar::test {

class QmlProbe {
public:
    // `bindings` is the body of an object that has a property `m`, the model:
    // "property bool ready: m.sceneFilesReady".
    QmlProbe(PellowmarModelSurface& model, const QString& bindings);
    ~QmlProbe();

    QVariant read(const char* property) const;
    void call(const char* function);

private:
    QQmlEngine engine_;
    std::unique_ptr<QObject> root_;
};

} // namespace pellowmar::test
