#pragma once
// Where the app's own windows stand, read from the window server's list each
// time it is asked, in this program's points: the gallery opens beside them and
// new widgets keep out from under them, wherever the person moved the window
// since, and whichever way the gallery was opened.
#include <QList>
#include <QRect>

namespace pellowmar {

// The app's shown windows at the normal layer (its overlay lives below normal
// windows and is not one of them); none without an X server to ask.
QList<QRect> appWindowFrames();

} // namespace pellowmar
