/*
 * Gives a count's plural category from ICU's rules. The rules for every interface language are
 * built together, once and thread-safely, on the first call, and kept for the life of the process.
 * A language whose rules could not be built stays null, and every count in it is "other".
 */
#include "text/plural-category.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <mutex>

namespace pellowmar {

namespace {

const char* icuLocale(UILanguage language)
{
    // Both Chinese variants need a script-qualified ICU locale. Every other language passes its
    // raw code as the locale name.
    switch (language) {
    case UILanguage::zh:
        return "zh_Hans";
    case UILanguage::zhHant:
        return "zh_Hant";
    default:
        return nullptr;
    }
}

// The rules of every language, made once: building them reads ICU's data.
// A language whose rules ICU cannot give counts everything as "other".
const icu::PluralRules* rulesOf(UILanguage language)
{
    static std::once_flag once;
    // Indexed by UILanguage::Value, so it holds one slot per language. A slot stays null when ICU
    // reports failure for that locale.
    static std::array<std::unique_ptr<icu::PluralRules>, 8> rules;
    // call_once makes concurrent first callers wait for one build, and after that the array is
    // only read.
    std::call_once(once, [] {
        for (UILanguage each : UILanguage::allCases()) {
            const char* special = icuLocale(each);
            const icu::Locale locale(special ? special : std::string(each.rawValue()).c_str());
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::PluralRules> made(icu::PluralRules::forLocale(locale, status));
            if (U_SUCCESS(status))
                rules[UILanguage::Value(each)] = std::move(made);
        }
    });
    return rules[UILanguage::Value(language)].get();
}

} // namespace

std::string pluralCategory(UILanguage language, std::int64_t count)
{
    const icu::PluralRules* rules = rulesOf(language);
    if (!rules)
        return "other";
    std::string category;
    // The count is converted to double for ICU's select. For example, 1 in German selects "one",
    // and 2 selects "other".
    rules->select(static_cast<double>(count)).toUTF8String(category);
    return category;
}

} // namespace pellowmar
