/*
 * Builds a grid-size label: the Japanese text is spelled out here from the two numbers, and every
 * other language goes through the counted template.
 */
#include "text/grid-size-label.h"

#include "text/copy.h"

namespace pellowmar {

std::string gridSizeLabel(int rows, int columns, UILanguage language)
{
    const std::string r = std::to_string(rows);
    const std::string c = std::to_string(columns);
    const std::string japanese = r + "行 × " + c + "列";
    return Copy{language}.counted(Copy::Template().value(rows).text(" 行 × ").value(columns).text(" 列"), japanese);
}

} // namespace pellowmar
