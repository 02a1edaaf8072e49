#pragma once
// Outlines of the cursor and symbol drawings as Qt painter paths.
#include "ui/logic/cursor-shapes.h"

#include <QPainterPath>

namespace pellowmar {

// `closeFigures` closes every figure, as the cursor outlines are.
QPainterPath painterPath(const Outline& outline, bool closeFigures = false);

} // namespace pellowmar
