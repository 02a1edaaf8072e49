#pragma once
// Qt sends its windows' requests to the X server over a connection of its
// own, and another connection's requests may be handled before them. Where
// the order matters (a window of ours was just hidden or shown, and what the
// screen shows next is read or changed elsewhere), this waits for Qt's
// connection to be handled first.
namespace pellowmar {

// Returns once the X server has handled every request Qt has sent for this
// process's windows so far; does nothing outside an X11 session.
void syncQtWindowRequests();

} // namespace pellowmar
