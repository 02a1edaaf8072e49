#pragma once
// The widget diagnosis mode: the widget host's configurations of this app's
// widgets as one JSON object on standard output, for checking from a terminal
// which widgets are placed and how. No window, no settings, no files.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace pellowmar::WidgetDiagnostics {

// The host gets this long to answer; the watchdog decides before it does.
inline constexpr std::chrono::seconds watchdogTime {15};

// {"bundleIdentifier", "configurationCount", "distinctConfigurationCount",
// "records"}, keys sorted at every level, indented, without the final line
// feed. Throws what asking the host throws.
QCoro::Task<QByteArray> makeReport(QString socket);

// Runs the mode in a QCoreApplication's event loop and never returns: exits 0
// after printing the report and one line feed, 1 with a message on standard
// error when the host cannot be read, 2 when the watchdog ends first.
[[noreturn]] void run(QString socket);

} // namespace pellowmar::WidgetDiagnostics
