#pragma once
// A start of the program while the app already runs for this user: it hands
// its links (or, without links, a request to show the window) to the running
// instance and ends. It never runs the app itself, whatever goes wrong.
#include "text/ui-language.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <string>

namespace pellowmar {

class SingleInstance;

// The single-instance channel's message for these links, or for "show" when
// there are none. A link the running instance would not take whole (a line
// break in it, or more than the message may hold with the links before it) is
// left out and listed in `refused`: a link is never sent in part.
struct HandOverMessage {
    QByteArray bytes; // empty when nothing is left to send
    QStringList refused;
};
HandOverMessage handOverMessage(const QStringList& links);

// What a second start tells the person.
struct SecondStartShell {
    // A line on standard error.
    std::function<void(const std::string& line)> report;
    // The start-failure alert: message, informative text and button title.
    // Returns when it closes.
    std::function<void(const std::string& message, const std::string& informative, const std::string& button)> alert;
    // How long one hand-over waits for the instance's acknowledgement.
    int attemptTimeoutMs = 3000;
};

// Hands the links to the running instance; a hand-over that is not
// acknowledged (no answer in time, the message dropped) is tried once more.
// Returns the exit status for this process: 0 when everything was handed
// over; 1 when a link was refused (said on standard error, the rest still
// handed over) or the instance never took the message (said on standard error
// and in the start-failure alert).
int handOverToRunningInstance(
    const SingleInstance& instance, const QStringList& links, UILanguage language, const SecondStartShell& shell);

// A start that cannot tell whether the app runs (no lock can be made in the
// runtime folder): it says so on standard error and in the start-failure
// alert, and returns the exit status 1.
int refuseWithoutInstanceLock(UILanguage language, const SecondStartShell& shell);

} // namespace pellowmar
