#pragma once
// The host's own texts, in the desktop's language: like the system host it
// stands in for, it follows the session's preferred languages, not the app's
// choice.
#include <QString>

#include <string_view>

namespace pellowmar {

class UILanguage;

// The interface language of the session's preferred languages.
UILanguage hostLanguage();

// A source text of the interface table in the process's interface language.
QString hostText(std::string_view source);

// Writes one line for the person who started the host, on its error output.
void printHostNotice(const QString& notice);

} // namespace pellowmar
