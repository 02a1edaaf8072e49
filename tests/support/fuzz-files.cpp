/*
 * Turns one fuzz input into several named files on disk. splitFuzzFiles walks the input line by
 * line and starts a new file at each "=== " line; the bytes of each file are views into the input,
 * so the input must outlive the result. writeFuzzFiles then picks a folder for each name by its
 * first path part and writes the bytes there.
 */
#include "tests/support/fuzz-files.h"

#include "base/file.h"

#include <fstream>

namespace pellowmar::test {

namespace {
constexpr std::string_view marker = "=== ";
}

std::string_view fuzzText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

std::vector<FuzzFile> splitFuzzFiles(std::string_view input)
{
    std::vector<FuzzFile> files;
    std::size_t at = 0;
    const char* start = nullptr;
    // The test is "<=" so a last line without a newline is still looked at. For "=== a\nxy", the
    // marker ends at 5 and file "a" starts at 6; the next line is "xy" with end 8, at becomes 9
    // and the loop stops, giving "a" the bytes "xy".
    while (at <= input.size()) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, end - at);
        if (line.starts_with(marker)) {
            if (!files.empty())
                files.back().bytes = std::string_view(start, input.data() + at - start);
            files.push_back({std::string(line.substr(marker.size())), {}});
            // The clamp keeps `start` inside the input when the marker is the last line and has no
            // newline; that file is then empty.
            start = input.data() + std::min(end + 1, input.size());
        }
        at = end + 1;
    }
    if (!files.empty())
        files.back().bytes = std::string_view(start, input.data() + input.size() - start);
    return files;
}

void writeFuzzFiles(const std::vector<FuzzFile>& files, const std::map<std::string, std::filesystem::path>& folders)
{
    for (const FuzzFile& file : files) {
        const std::size_t slash = file.name.find('/');
        std::filesystem::path folder;
        std::string inside = file.name;
        // A name without a slash skips the lookup. A name whose folder part is unknown falls
        // through to the "" folder and keeps its whole name as the path.
        if (const auto found = slash == std::string::npos ? folders.end() : folders.find(file.name.substr(0, slash));
            found != folders.end()) {
            folder = found->second;
            inside = file.name.substr(slash + 1);
        } else if (const auto fallback = folders.find(""); fallback != folders.end()) {
            folder = fallback->second;
        } else {
            continue;
        }
        if (!isContainedRelativePath(inside))
            continue;
        const std::filesystem::path path = folder / inside;
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error)
            continue;
        // Truncating means a repeated name overwrites the earlier one, so the last one counts.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
    }
}

} // namespace pellowmar::test
