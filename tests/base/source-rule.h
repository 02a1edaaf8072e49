#pragma once
// A rule over the product's sources, checked alike by every rule test: a scan
// finds in one source text the uses the rule forbids; every product source is
// scanned; a use the rule's table allows passes and any other fails the test,
// and an entry of the table that no use needs any more fails too, so that the
// table never outlives the code it excuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

// One use a scan finds: its 1-based line and what stands there.
struct SourceUse {
    int line = 0;
    std::string what;
    bool operator==(const SourceUse&) const = default;
};

// A use in one product source, named by its path from the source root.
struct FileUse {
    std::string file;
    SourceUse use;
};

// The words of `source`'s code (comments, literals and preprocessor lines
// left out) for which `matches(code, word, at)` holds, each as a use named by
// the word, in source order.
std::vector<SourceUse> wordsWhere(std::string_view source,
    const std::function<bool(std::string_view code, std::string_view word, std::size_t at)>& matches);

// A file the rule allows its uses in, and why; with `only`, the one use
// allowed there (a use's `what`), else every use in the file.
struct AllowedUse {
    const char* file;
    const char* reason;
    const char* only = nullptr;
};

// productSources(root) without the developer tools and the benchmarks (tools/,
// bench/), which read what their user hands them and are no part of the app.
std::vector<std::filesystem::path> productSourcesOutsideTools(const std::filesystem::path& root);

// Whether `files` holds each of `known` (paths from `root`): a scan that did
// not reach the code its rule is about proves nothing.
testing::AssertionResult holdsSources(const std::vector<std::filesystem::path>& files,
    const std::filesystem::path& root, std::initializer_list<const char*> known);

// What `scan` finds in each of `files`, file by file in their order.
std::vector<FileUse> usesIn(const std::vector<std::filesystem::path>& files, const std::filesystem::path& root,
    const std::function<std::vector<SourceUse>(std::string_view source)>& scan);

// Fails the test for each use that no entry of `allowed` covers, as
// "file:line: what breach", and for each entry that covers none, as "file: the
// allowed <its only, else kind> is gone; take it off the list".
void expectOnlyAllowedUses(const std::vector<FileUse>& uses, std::span<const AllowedUse> allowed,
    std::string_view breach, std::string_view kind = "use");

} // namespace pellowmar::test
