/*
 * Checks performer ids and scene slugs by one character rule, the two differing only in what their
 * first character may be.
 */
#include "content/identifiers.h"

namespace pellowmar {
namespace {

bool isLowerAlnumOrHyphen(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isTail(std::string_view text)
{
    if (text.empty() || text.size() > 64)
        return false;
    // Only characters after the first are checked here; each caller decides the first.
    for (char c : text.substr(1)) {
        if (!isLowerAlnumOrHyphen(c))
            return false;
    }
    return true;
}

} // namespace

bool isPerformerID(std::string_view text)
{
    return isTail(text) && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= '0' && text[0] <= '9'));
}

bool isSceneSlug(std::string_view text)
{
    return isTail(text) && text[0] >= 'a' && text[0] <= 'z';
}

} // namespace pellowmar
