#include "flow-ui/quick/flow-ui-registration.h"

#include <QQmlEngine>

#include <mutex>

// Made by qt_add_qml_module for the module.
extern void qml_register_types_Pellowmar_FlowUi();

namespace pellowmar {

void prepareFlowViewEngine(QQmlEngine& engine)
{
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Pellowmar_FlowUi(); });
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace pellowmar
