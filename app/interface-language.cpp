/*
 * Each source is tried only when the one before it names no language. The system's list comes last
 * and always yields one.
 */
#include "app/interface-language.h"

#include "app/command-line.h"
#include "store/language-override.h"
#include "text/preferred-languages.h"

namespace pellowmar {

UILanguage runningLanguage(const QStringList& arguments, const Defaults& defaults)
{
    if (const auto named = uiLanguageArgument(arguments))
        return *named;
    if (const auto stored = languageOverride(defaults))
        return *stored;
    return UILanguage::resolve(systemPreferredLanguages());
}

} // namespace pellowmar
