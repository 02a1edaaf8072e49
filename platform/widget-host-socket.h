#pragma once
// Where the session's widget host listens for its control requests. The host
// and every program that talks to it derive the place here, so they always
// meet.
#include <QString>

namespace pellowmar {

// "pellowmar-widget-host.sock" in the user's runtime folder: $XDG_RUNTIME_DIR,
// else the private folder Qt makes for the user. Empty when there is none.
QString widgetHostSocketPath();

} // namespace pellowmar
