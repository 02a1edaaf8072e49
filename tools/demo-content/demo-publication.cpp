/*
 * Publishes a generated version as a static site: each file listed in the version's manifest
 * becomes an object named by its digest, and each performer's portrait becomes a preview asset
 * listed in a script. The manifest is read and validated first and drives the object copy. The
 * performer directory is then read element by element for the previews, and the manifest is
 * written last. A failure partway leaves the objects already written in place.
 */
#include "tools/demo-content/demo-publication.h"

#include "base/file.h"
#include "base/json-stream.h"
#include "content/content-manifest.h"
#include "content/identifiers.h"
#include "content/performer-directory-file.h"
#include "store/sha256-digest.h"
#include "tools/demo-content/sprite-folder-builder.h"

#include <stdexcept>

namespace pellowmar::demo {

namespace fs = std::filesystem;

void publishDemoContent(const fs::path& versionFolder, const fs::path& siteFolder)
{
    const ContentManifest manifest = ContentManifest::fromJson(parseJson(readFile(versionFolder / ".manifest.json")));
    if (!manifest.isValid())
        throw std::invalid_argument("the version's manifest is not valid");
    for (const ContentManifest::File& file : manifest.files) {
        const fs::path object = siteFolder / "v1" / "objects" / file.sha256;
        // An object that is already there is kept when its size matches, without hashing it again,
        // so a rerun reads and writes only the files that are new.
        if (fs::exists(object) && static_cast<std::int64_t>(fs::file_size(object)) == file.size)
            continue;
        const std::string bytes = readFile(versionFolder / file.path);
        // A mismatch in size or digest stops publishing before any later object is written.
        if (static_cast<std::int64_t>(bytes.size()) != file.size || sha256Hex(bytes) != file.sha256)
            throw std::runtime_error("the version's file " + file.path + " does not match its manifest");
        writeBytes(object, bytes);
    }

    // The picker's previews: one portrait per performer of the directory,
    // read as it streams, for a directory made at a limit of the app (demo
    // content burden) to be published as well.
    std::vector<PerformerListing> listings;
    streamArrayMember(
        readFile(versionFolder / "performer-directory.json"), "performers", [&listings] { listings.clear(); },
        [&listings](const Json& listing) { listings.push_back(PerformerListing::fromJson(listing)); });
    Json performers = Json::array();
    for (const PerformerListing& listing : listings) {
        // Both name paths below the two folders.
        if (!isPerformerID(listing.id) || !isContainedRelativePath(listing.sprite))
            continue;
        const fs::path portrait = versionFolder / listing.sprite / "portrait.png";
        // A performer without a portrait file is left out of the previews rather than failing the
        // whole publication.
        if (!fs::exists(portrait))
            continue;
        const std::string path = "assets/performers/" + listing.id + ".png";
        writeBytes(siteFolder / path, readFile(portrait));
        // The preview path starts with "/" so the script names the portrait from the site's root.
        performers.push_back({{"id", listing.id}, {"portrait", "/" + path}});
    }
    writeBytes(siteFolder / "assets" / "data.js",
        "window.PELLOWMAR = " + dumpJson(Json {{"performers", performers}}, {.pretty = true}) + ";\n");
    writeFileAtomically(siteFolder / "v1" / "manifest.json", dumpJson(manifest.toJson()));
}

} // namespace pellowmar::demo
