/*
 * Maps each built-in text table and interface language to a function that returns that table's
 * embedded JSON file, and builds each table once from its eight files. The macros declare the
 * per-language accessors and gather them into a grid: the row is the table's enum value and the
 * column is the language's value. builtinTextTableFile reads one cell of that grid, and buildTable
 * parses all eight files of a table into a single TextTable. builtinTextTable keeps one built
 * table per case in a function-local static, so each table is parsed at most once.
 */
#include "text/builtin-text-tables.h"

namespace pellowmar::embedded {
// For a table name such as text_interface, expands to eight declarations,
// text_interface_zh_Hans_json through text_interface_es_json.
#define PELLOWMAR_TEXT_TABLE_FILES(table)                                                                   \
    std::string_view table##_zh_Hans_json();                                                                \
    std::string_view table##_zh_Hant_json();                                                                \
    std::string_view table##_en_json();                                                                     \
    std::string_view table##_fr_json();                                                                     \
    std::string_view table##_de_json();                                                                     \
    std::string_view table##_ja_json();                                                                     \
    std::string_view table##_ko_json();                                                                     \
    std::string_view table##_es_json();
PELLOWMAR_TEXT_TABLE_FILES(text_interface)
PELLOWMAR_TEXT_TABLE_FILES(text_templates)
PELLOWMAR_TEXT_TABLE_FILES(text_content)
#undef PELLOWMAR_TEXT_TABLE_FILES
} // namespace pellowmar::embedded

namespace pellowmar {

namespace {

using FileFunction = std::string_view (*)();

// Indexed by UILanguage.
#define PELLOWMAR_TEXT_TABLE_ROW(table)                                                                     \
    std::array<FileFunction, 8>                                                                             \
    {                                                                                                       \
        embedded::table##_zh_Hans_json, embedded::table##_zh_Hant_json, embedded::table##_en_json,          \
            embedded::table##_fr_json, embedded::table##_de_json, embedded::table##_ja_json,                \
            embedded::table##_ko_json, embedded::table##_es_json                                            \
    }

// The rows follow the order of BuiltinTextTable, so casting the enum gives the row index, and each
// row lists the languages in UILanguage order. A new enum case or language needs a matching row or
// column here, or the lookup reads the wrong file.
const std::array<std::array<FileFunction, 8>, 3> tableFiles{
    PELLOWMAR_TEXT_TABLE_ROW(text_interface),
    PELLOWMAR_TEXT_TABLE_ROW(text_templates),
    PELLOWMAR_TEXT_TABLE_ROW(text_content),
};
#undef PELLOWMAR_TEXT_TABLE_ROW

TextTable buildTable(BuiltinTextTable table)
{
    TextTable built;
    for (UILanguage language : UILanguage::allCases()) {
        // Each language's file is parsed in turn and every pair is set under that language, so one
        // source row collects its texts from all eight files.
        for (auto& [source, text] : parseTextTableFile(builtinTextTableFile(table, language)))
            built.set(source, language, std::move(text));
    }
    return built;
}

} // namespace

std::string_view builtinTextTableFile(BuiltinTextTable table, UILanguage language)
{
    // Both indexes are used without a check, so table and language must be values the grid has a
    // row and column for.
    return tableFiles[static_cast<std::size_t>(table)][UILanguage::Value(language)]();
}

const TextTable& builtinTextTable(BuiltinTextTable table)
{
    // Function-local statics: the first caller builds, concurrent first callers
    // wait for it, later callers share the result.
    switch (table) {
    case BuiltinTextTable::interface: {
        static const TextTable built = buildTable(BuiltinTextTable::interface);
        return built;
    }
    case BuiltinTextTable::templates: {
        static const TextTable built = buildTable(BuiltinTextTable::templates);
        return built;
    }
    case BuiltinTextTable::content:
        // Breaking out leaves a single path to the content table, and that path also takes any
        // enum value outside the three cases.
        break;
    }
    static const TextTable built = buildTable(BuiltinTextTable::content);
    return built;
}

} // namespace pellowmar
