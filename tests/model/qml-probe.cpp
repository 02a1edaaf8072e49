/*
 * Builds a small QML object from bindings the caller writes, with the model given as its property
 * m, so tests can read what those bindings compute and call the functions they declare. The
 * model's enum and surface types and the Probe type are registered once per process before any
 * component is compiled. The text is compiled from memory, and a compile error, a failed creation
 * or a missing function each throws std::runtime_error.
 */
#include "tests/model/qml-probe.h"

#include <QMetaObject>

#include <stdexcept>

namespace pellowmar::test {

namespace {

class Probe : public QObject {
public:
    using QObject::QObject;
};

void registerOnce()
{
    // One flag for the whole process, so every later probe skips the registration and reuses the
    // types already registered.
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterUncreatableMetaObject(AppEnums::staticMetaObject, "Pellowmar.Model", 1, 0, "App", "enumerations only");
    qmlRegisterUncreatableType<PellowmarModelSurface>("Pellowmar.Model", 1, 0, "PellowmarModel", "given by the app");
    qmlRegisterType<Probe>("Pellowmar.Model.Test", 1, 0, "Probe");
}

} // namespace

QmlProbe::QmlProbe(PellowmarModelSurface& model, const QString& bindings)
{
    registerOnce();
    QQmlComponent component(&engine_);
    // The caller's bindings go inside the Probe body, after the declaration of m, so they can
    // refer to m and to anything the imports provide.
    component.setData(("import Pellowmar.Model\nimport Pellowmar.Model.Test\nProbe {\nproperty var m\n" + bindings
                          + "\n}\n")
                          .toUtf8(),
        QUrl::fromLocalFile("/probe.qml"));
    if (!component.isReady())
        throw std::runtime_error("QML probe: " + component.errorString().toStdString());
    // m is set at creation, so bindings already see the model when they are first evaluated and
    // never see a null m.
    root_.reset(component.createWithInitialProperties({{"m", QVariant::fromValue<QObject*>(&model)}}));
    if (!root_)
        throw std::runtime_error(component.errorString().toStdString());
}

QmlProbe::~QmlProbe() = default;

// root_ is always set here, because the constructor throws before returning when creation fails.
QVariant QmlProbe::read(const char* property) const { return root_->property(property); }

void QmlProbe::call(const char* function)
{
    if (!QMetaObject::invokeMethod(root_.get(), function))
        throw std::runtime_error(std::string("no function ") + function);
}

} // namespace pellowmar::test
