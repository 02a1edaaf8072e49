#pragma once
// The start's phase log: when the process reached each step on its way to
// the first frame of the main window, in milliseconds since the program was
// executed, with the time since the step before. It is written under the
// logging category "pellowmar.start", whose debug output is off unless asked
// for, for example with QT_LOGGING_RULES="pellowmar.start.debug=true"; while
// it is off a mark costs one check.
namespace pellowmar {

// Logs that the start reached `phase` (a short description, such as "model
// made"). Called from the GUI thread.
void markStartPhase(const char* phase);

} // namespace pellowmar
