#pragma once
#include <QMessageBox>

#include <functional>
#include <string>

namespace pellowmar {

// A warning alert with one button (empty: the standard one). It runs no event
// loop of its own: it shows and returns, and `closed`, when given, runs once
// the person closes it. A quit meanwhile ends the app with the alert open.
// Both texts show as plain text: an informative text may name files of the
// person's, whose names are never read as markup or links. The alert deletes
// itself when closed.
QMessageBox* showAlert(
    const std::string& message, const std::string& informative, const std::string& button, std::function<void()> closed);

} // namespace pellowmar
