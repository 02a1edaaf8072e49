/*
 * Prepares a QML engine for the app's windows by running each view module's setup and then
 * registering the app's generated QML module.
 */
#include "app/app-views.h"

#include "account-ui/quick/account-views.h"
#include "flow-ui/quick/flow-ui-registration.h"
#include "ui/quick/ui-registration.h"
#include "update-ui/quick/update-views.h"

#include <mutex>

// Made by qt_add_qml_module for the app's views.
extern void qml_register_types_Pellowmar_App();

namespace pellowmar {

void prepareAppViewEngine(QQmlEngine& engine, PellowmarModelSurface* model)
{
    prepareViewEngine(engine, model);
    registerAccountViews();
    registerUpdateViews();
    prepareFlowViewEngine(engine);
    // The generated module's registration is process-wide and runs at most once, so a second call,
    // made when the model arrives, repeats only the calls above.
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Pellowmar_App(); });
}

} // namespace pellowmar
