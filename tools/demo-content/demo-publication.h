#pragma once
// Lays a content version out as the content service serves it, with the web
// site's preview data beside it, so that one static web server can stand in
// for both: "v1/manifest.json", "v1/objects/<sha256>", "assets/data.js" and
// the performers' portraits under "assets/performers/".
#include <filesystem>

namespace pellowmar::demo {

// Publishes the version in `versionFolder` (with its ".manifest.json") into
// `siteFolder`. Every file is checked against its digest on the way; objects
// already published are kept; the manifest is written last and atomically, so
// a server running meanwhile never names an object that is not there yet.
// Throws on an invalid manifest, a file that does not match it, or a file
// error.
void publishDemoContent(const std::filesystem::path& versionFolder, const std::filesystem::path& siteFolder);

} // namespace pellowmar::demo
