#include "account-ui/quick/account-views.h"

#include <mutex>

// Made by qt_add_qml_module for the account views.
extern void qml_register_types_Pellowmar_Account();

namespace pellowmar {

void registerAccountViews()
{
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Pellowmar_Account(); });
}

} // namespace pellowmar
