#pragma once
// The interface language this process runs in: the one a relaunch named with
// "--ui-language", else the override stored for the next launch, else the
// first of the system's preferred languages that the interface speaks.
#include "text/ui-language.h"

#include <QStringList>

namespace pellowmar {

class Defaults;

UILanguage runningLanguage(const QStringList& arguments, const Defaults& defaults);

} // namespace pellowmar
