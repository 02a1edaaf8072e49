/*
 * Turns printed text into a test name of letters and digits, with each run of other characters in
 * between replaced by one underscore.
 */
#include "tests/support/case-name.h"

namespace pellowmar::test {

std::string caseName(std::string_view printed)
{
    std::string name;
    bool gap = false;
    for (const char c : printed) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!kept) {
            // A gap counts only after something has been kept, so leading and trailing separators
            // vanish: " a--b " gives "a_b".
            gap = !name.empty();
            continue;
        }
        if (gap)
            name += '_';
        gap = false;
        name += c;
    }
    return name.empty() ? "empty" : name;
}

} // namespace pellowmar::test
