#pragma once
// Fuzz inputs that stand for several files at once: a reader that takes a
// folder (a content version, a group container) gets every file it looks at
// from one input. The input is text in which each file starts with a line
// "=== <name>" and runs up to the next such line; bytes before the first one
// belong to no file. Seeds stay real files pasted one after another under
// their names, and the fuzzer can change, drop or repeat any of them.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::test {

struct FuzzFile {
    std::string name;
    std::string_view bytes;
};

std::string_view fuzzText(const std::uint8_t* data, std::size_t size);

// The files of an input in order; a name may repeat.
std::vector<FuzzFile> splitFuzzFiles(std::string_view input);

// Writes each file below the folder its name starts with: the part before the
// first "/" picks a folder from `folders`, the rest is the path inside it. A
// name without a known folder part goes to the folder keyed "" when there is
// one. Names that lead out of their folder, or that cannot be written (a file
// stands where a folder is needed), are skipped; of a repeated name the last
// one counts.
void writeFuzzFiles(const std::vector<FuzzFile>& files, const std::map<std::string, std::filesystem::path>& folders);

} // namespace pellowmar::test
