#pragma once
// Reading C++ source text well enough for the rules the tests check over the
// product's sources: the code without its comments, literals and
// preprocessor lines (offsets and lines kept), brackets matched, words found.
// No types are known; each rule says what its text patterns stand for.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

bool isIdentifierChar(char c);
bool isOpener(char c);
bool isCloser(char c);

// The identifier that ends just before `end` (spaces skipped), or empty.
std::string_view wordBefore(std::string_view code, std::size_t end);
// The first character at or after `from` that is not a space, or npos.
std::size_t nextSignificant(std::string_view code, std::size_t from);
// The last character before `end` that is not a space, or npos.
std::size_t previousSignificant(std::string_view code, std::size_t end);

// The source with comments, string and character literals and preprocessor
// lines turned into spaces. Line breaks stay, so offsets and line numbers are
// those of the source.
std::string codeOnly(std::string_view source);

// Calls `visit` with each word of `code` (a run of letters, digits and
// underscores: a name, a keyword or a number) and the offset of its first
// character, in source order.
void forEachWord(std::string_view code, const std::function<void(std::string_view word, std::size_t at)>& visit);

// The closing bracket that matches the opening one at `open`, or npos.
std::size_t matchingCloser(std::string_view code, std::size_t open);

// The text without the spaces around it.
std::string trimmed(std::string_view text);

// The 1-based line of the character at `offset`.
int lineAt(std::string_view source, std::size_t offset);

// The whole text of a source file.
std::string sourceFile(const std::filesystem::path& file);

// The C++ sources (.cpp, .h) under `root`, except those under `root`/tests,
// hidden folders and build trees (folders holding a CMakeCache.txt), sorted.
std::vector<std::filesystem::path> productSources(const std::filesystem::path& root);

} // namespace pellowmar::test
