#pragma once
#include "base/json-fwd.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The file list of one content version.
struct ContentManifest {
    struct File {
        std::string path; // relative to the version folder, parts separated by "/"
        std::string sha256;
        std::int64_t size = 0;

        bool operator==(const File&) const = default;
        static File fromJson(const Json& json);
        Json toJson() const;
    };

    std::int64_t format = 0;
    std::string version;
    std::vector<File> files;

    bool operator==(const ContentManifest&) const = default;

    // The names of the two manifest copies a version folder keeps beside its
    // files: what is installed there, and what the service published.
    static constexpr std::string_view installedCopyName = ".manifest.json";
    static constexpr std::string_view remoteCopyName = ".remote-manifest.json";

    // Well formed by the store's rules: format 1, a version name of 8 to 64
    // hexadecimal digits, at least one file, every path relative and written
    // in its one spelling (parts separated by single "/", none empty, "." or
    // ".."), of plain ASCII name characters and not the name of a manifest
    // copy, 64-digit digests, sizes above 0 that add up to a 64-bit size, no
    // path listed twice. Everything that joins a manifest path to a folder or
    // trusts a digest checks this first.
    bool isValid() const;

    // The index files every version has: "catalog.json", "stories.json",
    // "performer-scenes.json", "performer-directory.json".
    static const std::set<std::string>& indexFiles();
    // The same set, under the name the per-performer file query uses: these files
    // are kept whatever performer is removed.
    static const std::set<std::string>& alwaysKeptPaths() { return indexFiles(); }

    static ContentManifest fromJson(const Json& json);
    Json toJson() const;
};

} // namespace pellowmar
