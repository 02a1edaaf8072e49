#pragma once
// The interface font description (text/) turned into a font the Qt views can
// set. It lives here because text/ stays free of Qt.
#include "text/interface-font.h"

class QFont;

namespace pellowmar {

// The desktop's fixed-pitch system font at the description's size and weight,
// with the cascade face behind it for the characters the fixed font lacks. When
// the cascade face cannot be had (it is not installed), the base font alone, so
// that the desktop's own fallback still finds some glyphs. Needs a
// QGuiApplication.
QFont interfaceQFont(const InterfaceFont& font);

// The same for the interface language of the process (UILanguage::current()).
QFont uiQFont(double pointSize, FontWeight weight);

} // namespace pellowmar
