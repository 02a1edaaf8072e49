#include "ui/quick/ui-registration.h"

#include "model/model-surface.h"
#include "ui/quick/environment-object.h"
#include "ui/quick/model-image-provider.h"

#include <QQmlEngine>

#include <mutex>

// Made by qt_add_qml_module for the view module.
extern void qml_register_types_Pellowmar_Ui();

namespace pellowmar {

void prepareViewEngine(QQmlEngine& engine, PellowmarModelSurface* model)
{
    static std::once_flag once;
    std::call_once(once, [] {
        qmlRegisterUncreatableMetaObject(
            AppEnums::staticMetaObject, "Pellowmar.Model", 1, 0, "App", "enumerations only");
        qmlRegisterUncreatableType<PellowmarModelSurface>("Pellowmar.Model", 1, 0, "PellowmarModel", "given by the app");
        qml_register_types_Pellowmar_Ui();
    });
    engine.addImportPath(QStringLiteral("qrc:/"));
    using Kind = ModelImageProvider::Kind;
    for (Kind kind : {Kind::scene, Kind::portrait, Kind::pickerPortrait, Kind::brand})
        engine.addImageProvider(QString::fromLatin1(ModelImageProvider::providerName(kind)),
            new ModelImageProvider(kind, model));
    // The views start in the model's language and motion setting. The root
    // view binds both as well, but a change that comes after the views are
    // made evaluates every text and animation of the window again.
    if (model) {
        auto* environment
            = engine.singletonInstance<EnvironmentObject*>(qmlTypeId("Pellowmar.Ui", 1, 0, "Environment"));
        if (environment) {
            environment->setLanguage(model->language());
            environment->setReduceMotion(model->reduceMotion());
        }
    }
}

} // namespace pellowmar
