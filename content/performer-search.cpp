#include "content/performer.h"

#include "content/performer-directory.h"
#include "text/copy.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace pellowmar {
namespace {

// Transliterators are not safe to share between threads; each thread builds its
// own once. A transform that cannot be built leaves the text unchanged.
icu::Transliterator* transliterator(const char* id)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> made(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, status));
    if (U_FAILURE(status))
        return nullptr;
    return made.release();
}

// Half-width katakana widen (and full-width ASCII narrows, below), so that both
// widths of a text meet in one form.
icu::Transliterator* widthFolding()
{
    thread_local std::unique_ptr<icu::Transliterator> instance(transliterator(
        "[\\uFF61-\\uFF9F] Halfwidth-Fullwidth"));
    return instance.get();
}

// Decompose, drop the combining marks, recompose.
icu::Transliterator* diacriticFolding()
{
    thread_local std::unique_ptr<icu::Transliterator> instance(transliterator("NFD; [:Mn:] Remove; NFC"));
    return instance.get();
}

icu::Transliterator* toLatin()
{
    thread_local std::unique_ptr<icu::Transliterator> instance(transliterator("Any-Latin"));
    return instance.get();
}

icu::UnicodeString normalized(icu::UnicodeString text)
{
    // Width first, so that full-width letters are case-folded as letters.
    if (auto* width = widthFolding())
        width->transliterate(text);
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c >= 0xFF01 && c <= 0xFF5E)
            text.setCharAt(i, static_cast<char16_t>(c - 0xFEE0));
        else if (c == 0x3000)
            text.setCharAt(i, u' ');
    }
    text.foldCase(U_FOLD_CASE_DEFAULT);
    if (auto* diacritics = diacriticFolding())
        diacritics->transliterate(text);
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        if (!u_isUWhiteSpace(c))
            result.append(c);
        i += U16_LENGTH(c);
    }
    return result;
}

icu::UnicodeString latin(const icu::UnicodeString& text)
{
    icu::UnicodeString result = text;
    if (auto* transform = toLatin())
        transform->transliterate(result);
    return result.isEmpty() ? text : result;
}

} // namespace

bool Performer::matches(std::string_view query) const
{
    const icu::UnicodeString wanted
        = normalized(icu::UnicodeString::fromUTF8(icu::StringPiece(query.data(), static_cast<int32_t>(query.size()))));
    if (wanted.isEmpty())
        return true;

    std::vector<std::string> candidates{name, id};
    for (UILanguage language : UILanguage::allCases())
        candidates.push_back(Copy::text(name, language));
    candidates.insert(candidates.end(), searchAliases.begin(), searchAliases.end());

    for (const std::string& candidate : candidates) {
        const icu::UnicodeString text = icu::UnicodeString::fromUTF8(candidate);
        if (normalized(text).indexOf(wanted) >= 0)
            return true;
        if (normalized(latin(text)).indexOf(wanted) >= 0)
            return true;
    }
    return false;
}

} // namespace pellowmar
