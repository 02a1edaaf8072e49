#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// What the migrations need of the local content store. That store's library
// lies a layer above this one, so the caller (the launch) hands its operations
// over: the migrations stay free of the content service while still using the
// one implementation of pointers, version folders and backup exclusion.
struct MigrationContentAccess {
    // Creates "CloudContent" in the state folder and keeps it out of backups.
    std::function<void()> prepareContentDirectory;
    // The version "current.json" names, when it names a valid one.
    std::function<std::optional<std::string>()> currentVersion;
    // The installed folder of a version, when there is one.
    std::function<std::optional<std::filesystem::path>(std::string_view version)> installedVersion;
};

} // namespace pellowmar
