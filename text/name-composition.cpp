#include "text/name-composition.h"

#include <array>

namespace pellowmar {

namespace {

struct Contraction {
    std::string_view preposition; // the word before the name, lower case
    std::string_view article;     // how the name begins
    std::string_view joined;      // what replaces both
};

// Only the contractions the grammar demands; every other article keeps its
// preposition and is written in lower case.
constexpr std::array frenchContractions {
    Contraction {"de", "Le ", "du "},
    Contraction {"de", "Les ", "des "},
    Contraction {"à", "Le ", "au "},
    Contraction {"à", "Les ", "aux "},
};
constexpr std::array spanishContractions {
    Contraction {"de", "El ", "del "},
    Contraction {"a", "El ", "al "},
};
constexpr std::array<std::string_view, 4> frenchArticles {"Le ", "La ", "Les ", "L’"};
constexpr std::array<std::string_view, 4> spanishArticles {"El ", "La ", "Los ", "Las "};

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the UTF-8 text ends with a letter: an ASCII letter or the last byte
// of a letter of the Latin-1 and Latin Extended-A blocks (é, à, ñ ...).
bool endsWithLetter(std::string_view text)
{
    if (text.empty())
        return false;
    if (isAsciiLetter(text.back()))
        return true;
    if (text.size() < 2)
        return false;
    const auto lead = static_cast<unsigned char>(text[text.size() - 2]);
    return lead == 0xC3 || lead == 0xC4 || lead == 0xC5;
}

// The word that ends `sentence` just before its final space, lower-cased in
// ASCII; empty when the sentence does not end with a word and one space.
std::string lastWord(std::string_view sentence)
{
    if (sentence.size() < 2 || sentence.back() != ' ')
        return {};
    const std::string_view body = sentence.substr(0, sentence.size() - 1);
    if (!endsWithLetter(body))
        return {};
    std::size_t start = body.size();
    while (start > 0) {
        const char c = body[start - 1];
        if (c == ' ' || c == '\'' || (static_cast<unsigned char>(c) < 0x80 && !isAsciiLetter(c)))
            break;
        // The typographic apostrophe (U+2019) ends the word too: « l’ ».
        if (start >= 3 && body.substr(start - 3, 3) == "\u2019")
            break;
        --start;
    }
    std::string word(body.substr(start));
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return word;
}

bool startsWithVowel(std::string_view name)
{
    static constexpr std::array<std::string_view, 16> vowels {"A", "E", "I", "O", "U", "Y", "a", "e", "i", "o", "u",
        "y", "É", "È", "Ê", "é"};
    for (std::string_view vowel : vowels)
        if (name.starts_with(vowel))
            return true;
    return false;
}

template <std::size_t C, std::size_t A>
void compose(std::string& sentence, std::string_view name, const std::array<Contraction, C>& contractions,
    const std::array<std::string_view, A>& articles, bool elideDe)
{
    const std::string word = lastWord(sentence);
    if (word.empty()) {
        sentence += name;
        return;
    }
    for (const Contraction& contraction : contractions) {
        if (word == contraction.preposition && name.starts_with(contraction.article)) {
            sentence.resize(sentence.size() - contraction.preposition.size() - 1);
            sentence += contraction.joined;
            sentence += name.substr(contraction.article.size());
            return;
        }
    }
    for (std::string_view article : articles) {
        if (name.starts_with(article)) {
            // Inside a sentence the article is an ordinary word: « de la
            // baleine du ciel », «de la casilla».
            sentence += static_cast<char>(article[0] - 'A' + 'a');
            sentence += name.substr(1);
            return;
        }
    }
    if (elideDe && word == "de" && startsWithVowel(name)) {
        // « de » + « Inkball » -> « d’Inkball »: drop the "e" and the space.
        sentence.resize(sentence.size() - 2);
        sentence += "\u2019";
    }
    sentence += name;
}

} // namespace

void appendComposedName(std::string& sentence, std::string_view name, UILanguage language)
{
    switch (language) {
    case UILanguage::fr:
        compose(sentence, name, frenchContractions, frenchArticles, true);
        return;
    case UILanguage::es:
        compose(sentence, name, spanishContractions, spanishArticles, false);
        return;
    default:
        sentence += name;
        return;
    }
}

} // namespace pellowmar
