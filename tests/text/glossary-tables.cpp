/*
 * Reads the glossary file named by PELLOWMAR_GLOSSARY line by line and collects the pipe-delimited
 * table under one "## " heading as rows of trimmed cells. It also splits a "Terms" cell into its
 * runs of non-ASCII characters.
 */
#include "tests/text/glossary-tables.h"

#include "base/file.h"

#include <sstream>

namespace pellowmar::test {

namespace {

std::string trimmed(std::string text)
{
    const auto start = text.find_first_not_of(' ');
    const auto end = text.find_last_not_of(' ');
    // Text that is empty or all spaces gives an empty string; "  a b " gives "a b".
    return start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
}

} // namespace

std::vector<std::vector<std::string>> glossaryTable(std::string_view heading, std::size_t columns)
{
    std::istringstream glossary(readFile(PELLOWMAR_GLOSSARY));
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    bool headerRead = false;
    for (std::string line; std::getline(glossary, line);) {
        if (line.starts_with("## ")) {
            // Only an exact heading match turns reading on. The header flag resets so that the
            // next table's first row is treated as its header.
            inTable = line.substr(3) == heading;
            headerRead = false;
            continue;
        }
        if (!inTable || !line.starts_with("|"))
            continue;
        std::vector<std::string> cells;
        // Drops the leading pipe, so "| a | b |" splits into "a" and "b". The final pipe ends the
        // last cell without adding an empty one.
        std::istringstream row(line.substr(1));
        for (std::string cell; std::getline(row, cell, '|');)
            cells.push_back(trimmed(cell));
        const bool header = !headerRead;
        headerRead = true;
        // The rule row under the header starts with "-".
        if (header || cells.size() != columns || cells[0].starts_with("-"))
            continue;
        rows.push_back(std::move(cells));
    }
    return rows;
}

std::vector<std::string> glossaryTermsInCell(std::string_view cell)
{
    std::vector<std::string> terms;
    std::string term;
    int depth = 0;
    const auto close = [&] {
        if (!term.empty())
            terms.push_back(std::move(term));
        term.clear();
    };
    for (const char c : cell) {
        if (c == '(' || c == ')') {
            close();
            // A stray ")" at depth 0 leaves the depth at 0 instead of letting it go negative.
            depth += c == '(' ? 1 : (depth > 0 ? -1 : 0);
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            if (depth == 0)
                term += c;
        } else {
            close();
        }
    }
    close();
    return terms;
}

} // namespace pellowmar::test
