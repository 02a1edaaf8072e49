#pragma once
#include <string>

namespace pellowmar {

// Whether a text is a web page the app may hand to the user's browser: an
// absolute https URL with a host, or, for local runs and tests, an http URL on
// a loopback host (127.0.0.1, ::1, localhost). Anything else (another scheme,
// a relative address, a file) could make the desktop start some other
// program, or open a local file, for a text that came from a service.
bool isBrowserPage(const std::string& url);

// Opens a web page in the user's web browser (the desktop's handler for web
// links): the one way the app shows a page. False when the text is not a
// browser page or no browser could be started. The browser runs on its own:
// whether and how the user closes the page is not seen from here.
//
// Needs the program's QGuiApplication.
bool openInSystemBrowser(const std::string& url);

} // namespace pellowmar
