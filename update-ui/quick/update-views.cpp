#include "update-ui/quick/update-views.h"

#include <mutex>

// Made by qt_add_qml_module for the update views.
extern void qml_register_types_Pellowmar_Update();

namespace pellowmar {

void registerUpdateViews()
{
    static std::once_flag once;
    std::call_once(once, [] { qml_register_types_Pellowmar_Update(); });
}

} // namespace pellowmar
