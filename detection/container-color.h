#pragma once
#include <QColor>

namespace pellowmar {
// Interim until the scene artwork's shared colour is available.
inline QColor widgetContainerColor() { return QColor::fromRgbF(0.95f, 0.93f, 0.96f, 1.0f); }
}
