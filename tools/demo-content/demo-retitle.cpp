/*
 * Finds every performance document of one performer among the version's direct subfolders and sets
 * each string whose key ends in "itle" to `bytes` copies of 't'. Each changed document is written
 * back, and then the manifest is computed again so that it matches the new files.
 */
#include "tools/demo-content/demo-retitle.h"

#include "base/file.h"
#include "base/json.h"
#include "tools/demo-content/demo-version.h"
#include "tools/demo-content/sprite-folder-builder.h"

#include <stdexcept>
#include <string>

namespace pellowmar::demo {

namespace fs = std::filesystem;

ContentManifest retitleDemoContent(const fs::path& folder, std::size_t bytes, const std::string& performer)
{
    const std::string title(bytes, 't');
    bool found = false;
    // Every matching document is rewritten, not only the first; a folder without
    // "performance.json" is passed over.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path document = entry.path() / "performance.json";
        if (!entry.is_directory() || !fs::exists(document))
            continue;
        Json json = parseJson(readFile(document));
        if (json.value("performer", "") != performer)
            continue;
        // Every string member whose key ends in "itle" ("title", "leadTitle", ...).
        const Json flat = json.flatten();
        for (const auto& [pointer, value] : flat.items()) {
            if (pointer.ends_with("itle") && value.is_string())
                json[Json::json_pointer(pointer)] = title;
        }
        writeBytes(document, dumpJson(json));
        found = true;
    }
    if (!found)
        throw std::invalid_argument("the version has no performance document of " + performer);
    ContentManifest manifest = manifestOfFolder(folder);
    writeBytes(folder / ".manifest.json", dumpJson(manifest.toJson()));
    return manifest;
}

} // namespace pellowmar::demo
