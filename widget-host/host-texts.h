#pragma once
// The host's own texts. They follow the language the widgets speak, which the
// extension reads from the app's shared preferences: the user's choice in the
// app, else the session's preferred languages. So the gallery never shows the
// widgets' names in one language around its own words in another, and the
// app's hints quote the host's menu items as the host shows them.
#include <QString>

#include <string_view>

namespace pellowmar {

class UILanguage;
class WidgetExtension;

// The interface language of the session's preferred languages.
UILanguage hostLanguage();
// The language `extension` says the widgets speak; the session's when it
// names none of the interface languages.
UILanguage hostLanguage(const WidgetExtension& extension);
// Makes that language the process's interface language; true when it changed,
// so that what is worded in the old one can be made again.
bool followWidgetLanguage(const WidgetExtension& extension);

// A source text of the interface table in the process's interface language.
QString hostText(std::string_view source);

// Writes one line for the person who started the host, on its error output.
void printHostNotice(const QString& notice);

} // namespace pellowmar
