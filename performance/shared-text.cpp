/*
 * Supplies the single static empty string that empty texts return, and streams a text by its
 * characters.
 */
#include "performance/shared-text.h"

#include <ostream>

namespace pellowmar {

const std::string& SharedText::emptyString()
{
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& out, const SharedText& text)
{
    return out << text.str();
}

} // namespace pellowmar
