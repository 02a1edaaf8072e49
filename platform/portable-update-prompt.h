#pragma once
#include "text/ui-language.h"

#include <functional>
#include <string>

namespace pellowmar {

// What the question about a downloaded update names: the versions as the app
// formats them for the update interface.
struct PortableUpdateQuestion {
    std::string updateVersion;
    std::string currentVersion;
};

// The question's texts in one language.
struct PortableUpdatePromptTexts {
    std::string message;
    std::string informative;
    std::string installButton;
    std::string laterButton;
};

PortableUpdatePromptTexts portableUpdatePromptTexts(const PortableUpdateQuestion& question, UILanguage language);

// Asks the user what to do with a downloaded update: restart now to install it
// (`answer(true)`), or later, when the app quits (`answer(false)`). It returns
// at once; `answer` is called once, on the main thread, unless the app quits
// first.
using PortableUpdatePrompt = std::function<void(const PortableUpdateQuestion&, std::function<void(bool installNow)>)>;

// The question as a window of its own, in the current interface language:
// "Restart to Update" (the default) or "Later" (also Escape and closing it).
PortableUpdatePrompt messageBoxUpdatePrompt();

} // namespace pellowmar
