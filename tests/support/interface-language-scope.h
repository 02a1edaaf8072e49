#pragma once
// Header only: the tests that include it link the text library themselves.
#include "text/ui-language.h"

namespace pellowmar::test {

// Sets the process's interface language and puts the previous one back when
// the object goes out of scope, so that a test's language never leaks into
// the next one.
class InterfaceLanguageScope {
public:
    explicit InterfaceLanguageScope(UILanguage language)
        : previous_(UILanguage::current())
    {
        UILanguage::setCurrent(language);
    }
    ~InterfaceLanguageScope() { UILanguage::setCurrent(previous_); }
    InterfaceLanguageScope(const InterfaceLanguageScope&) = delete;
    InterfaceLanguageScope& operator=(const InterfaceLanguageScope&) = delete;

private:
    UILanguage previous_;
};

} // namespace pellowmar::test
