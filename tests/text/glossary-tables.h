#pragma once
// The tables of the interface glossary (text/GLOSSARY.md), as the tests that
// hold the texts to it read them.
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

// The body rows of the table under the glossary's heading "## <heading>",
// each as its trimmed cells; rows with another number of cells than
// `columns` are left out, and so are the header and its rule.
std::vector<std::vector<std::string>> glossaryTable(std::string_view heading, std::size_t columns);

// The terms that one cell of the "Terms" table names for its language:
// every run of characters outside ASCII ("格子, 格" names 格子 and 格), less
// what stands in parentheses, which quotes whole sentences as examples.
std::vector<std::string> glossaryTermsInCell(std::string_view cell);

} // namespace pellowmar::test
