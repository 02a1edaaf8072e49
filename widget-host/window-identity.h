#pragma once
// Marks a host window as a desktop widget for the window manager: the host's
// identity in WM_CLASS, the process id, below normal windows, on every desktop,
// outside task bar and pager. Headers carry no window-system types.
#include <QString>

class QWindow;

namespace pellowmar {

inline constexpr const char* widgetHostIdentity = "dev.pellowmar.widget-host";

// Call after the native window exists and before it is shown, so the window
// manager sees the properties when it maps the window. Does nothing outside
// X11.
void markAsDesktopWidget(QWindow& window);

} // namespace pellowmar
