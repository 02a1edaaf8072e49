#pragma once
#include <QFont>

namespace pellowmar {

// The monospaced font of the slot number. It is compiled into the program, not
// looked up among the installed fonts, so that every machine draws the same
// digits and the strip beside them measures the same. Needs a QGuiApplication.
QFont slotNumberFont();

} // namespace pellowmar
