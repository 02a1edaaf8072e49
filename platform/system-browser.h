#pragma once
#include <string>

namespace pellowmar {

// Opens an https page in the user's web browser (the desktop's handler for
// web links). False when the text is not an absolute https URL or no browser
// could be started. The browser runs on its own: whether and how the user
// closes the page is not seen from here.
//
// Needs the program's QGuiApplication.
bool openInSystemBrowser(const std::string& url);

} // namespace pellowmar
