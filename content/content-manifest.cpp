#include "content/content-manifest.h"
#include "base/json.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace pellowmar {
namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isHex(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), isHexDigit);
}

bool isPathCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '/';
}

// Each file has one spelling: the path as written is the file's only name, so
// that no two entries can name one file and the exact-string duplicate check
// holds. A file system would read "a//b", "./a/b" and "a/b/" as "a/b"; they
// are refused rather than normalised, and so are "..", which leaves the folder.
bool hasOneSpelling(std::string_view path)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

bool isReservedPath(std::string_view path)
{
    return path == ContentManifest::installedCopyName || path == ContentManifest::remoteCopyName;
}

bool isValidFile(const ContentManifest::File& file)
{
    return hasOneSpelling(file.path) && !isReservedPath(file.path)
        && std::all_of(file.path.begin(), file.path.end(), isPathCharacter) && file.sha256.size() == 64
        && isHex(file.sha256) && file.size > 0;
}

} // namespace

bool ContentManifest::isValid() const
{
    if (format != 1)
        return false;
    if (version.size() < 8 || version.size() > 64 || !isHex(version))
        return false;
    if (files.empty())
        return false;
    if (!std::all_of(files.begin(), files.end(), isValidFile))
        return false;
    // Downloads add the sizes up for their progress; no real version comes
    // near the limit, so one that claims to is not taken at its word.
    std::int64_t total = 0;
    for (const File& file : files) {
        if (file.size > std::numeric_limits<std::int64_t>::max() - total)
            return false;
        total += file.size;
    }
    std::unordered_set<std::string> paths;
    for (const File& file : files) {
        if (!paths.insert(file.path).second)
            return false;
    }
    return true;
}

const std::set<std::string>& ContentManifest::indexFiles()
{
    static const std::set<std::string> names{
        "catalog.json", "stories.json", "performer-scenes.json", "performer-directory.json"};
    return names;
}

ContentManifest::File ContentManifest::File::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<std::string>("path"), reader.required<std::string>("sha256"),
        reader.required<std::int64_t>("size")};
}

Json ContentManifest::File::toJson() const
{
    return JsonWriter().set("path", path).set("sha256", sha256).set("size", size).take();
}

ContentManifest ContentManifest::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<std::int64_t>("format"), reader.required<std::string>("version"),
        reader.required<std::vector<File>>("files")};
}

Json ContentManifest::toJson() const
{
    return JsonWriter().set("format", format).set("version", version).set("files", files).take();
}

} // namespace pellowmar
