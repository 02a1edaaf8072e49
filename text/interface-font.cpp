/*
 * Picks the interface font for a language. The size and weight pass through unchanged, and a
 * cascade face is added only for languages that have a CJK family here. uiFont is the same call
 * for the running language.
 */
#include "text/interface-font.h"

namespace pellowmar {

namespace {

// Only the four CJK languages get a family; any other language gets none, so its font has no
// cascade.
std::optional<std::string> cjkFamily(UILanguage language)
{
    switch (language) {
    case UILanguage::zh:
        return "Noto Sans CJK SC";
    case UILanguage::zhHant:
        return "Noto Sans CJK TC";
    case UILanguage::ja:
        return "Noto Sans CJK JP";
    case UILanguage::ko:
        return "Noto Sans CJK KR";
    default:
        return std::nullopt;
    }
}

bool isHeavy(FontWeight weight)
{
    // Relies on the enum's declared order. semibold, bold, heavy and black count as heavy; medium
    // and lighter do not.
    return weight >= FontWeight::semibold;
}

} // namespace

InterfaceFont interfaceFont(UILanguage language, double pointSize, FontWeight weight)
{
    InterfaceFont font;
    font.pointSize = pointSize;
    font.weight = weight;
    // A heavy weight takes the bold face and anything lighter takes the regular one, since the CJK
    // faces come in only these two.
    if (auto family = cjkFamily(language))
        font.cascade = CascadeFace{std::move(*family), isHeavy(weight) ? FontWeight::bold : FontWeight::regular};
    return font;
}

InterfaceFont uiFont(double pointSize, FontWeight weight)
{
    return interfaceFont(UILanguage::current(), pointSize, weight);
}

} // namespace pellowmar
