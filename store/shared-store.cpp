/*
 * Maps the shared group container onto fixed paths and reads and writes its state files. The
 * container is found from the XDG environment; every path helper derives from root_ alone, and
 * state-file writes go through the injected FileWriter when there is one.
 */
#include "store/shared-store.h"

#include "base/file.h"
#include "content/product-error.h"

#include <cstdlib>

namespace pellowmar {

namespace fs = std::filesystem;

SharedStore::SharedStore(fs::path root, std::shared_ptr<const FileWriter> writer)
    : root_(std::move(root))
    , writer_(std::move(writer))
{
}

std::string_view SharedStore::appGroupIdentifier()
{
    return PELLOWMAR_APP_GROUP;
}

std::string_view SharedStore::legacyAppGroupIdentifier()
{
    return PELLOWMAR_LEGACY_APP_GROUP;
}

std::optional<fs::path> SharedStore::containerFor(std::string_view group)
{
    // The group name becomes one folder name; anything that could point
    // elsewhere ("..", a slash) is not a group.
    if (group.empty() || group == "." || group == ".." || group.find('/') != std::string_view::npos
        || group.find('\0') != std::string_view::npos)
        return std::nullopt;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && fs::path(dataHome).is_absolute())
        return fs::path(dataHome) / group;
    // A missing or relative XDG_DATA_HOME falls through to HOME; with neither absolute there is no
    // container.
    if (const char* home = std::getenv("HOME"); home && fs::path(home).is_absolute())
        return fs::path(home) / ".local/share" / group;
    return std::nullopt;
}

SharedStore SharedStore::appGroup()
{
    auto container = containerFor(appGroupIdentifier());
    if (!container)
        throw ProductError::storageUnavailable();
    return SharedStore(std::move(*container));
}

std::optional<fs::path> SharedStore::legacyRoot(std::optional<std::string> legacyGroup) const
{
    std::error_code error;
    // The retired marker is checked before anything else, so once it exists no legacy group is
    // looked at; an error while checking counts as no marker.
    if (fs::exists(stateFile(retiredLegacyMarkerName), error))
        return std::nullopt;
    if (!legacyGroup)
        return std::nullopt;
    auto container = containerFor(*legacyGroup);
    if (!container || !fs::exists(*container, error))
        return std::nullopt;
    return container;
}

fs::path SharedStore::stateFolder() const
{
    return root_ / stateFolderPath;
}

fs::path SharedStore::cacheFolder() const
{
    return root_ / cacheFolderPath;
}

fs::path SharedStore::stateFile(std::string_view name) const
{
    return stateFolder() / name;
}

fs::path SharedStore::rootFile(std::string_view name) const
{
    return root_ / name;
}

fs::path SharedStore::stateFileWithRootFallback(std::string_view name) const
{
    fs::path inState = stateFile(name);
    std::error_code error;
    // An error while checking counts as absent, so the root file is returned.
    if (fs::exists(inState, error))
        return inState;
    return rootFile(name);
}

std::optional<std::string> SharedStore::readStateFile(std::string_view name) const
{
    return readFileIfExists(stateFile(name));
}

std::optional<std::string> SharedStore::readStateFileWithRootFallback(std::string_view name) const
{
    return readFileIfExists(stateFileWithRootFallback(name));
}

void SharedStore::writeStateFile(std::string_view name, std::string_view bytes) const
{
    // The state folder may not exist yet on a fresh container, so it is created before each write.
    createDirectories(stateFolder());
    (writer_ ? *writer_ : atomicFileWriter()).writeAtomically(stateFile(name), bytes);
}

fs::path SharedStore::receiptURL(int slot) const
{
    // The slot is not range-checked here: slot 3 gives "read-3.json" in the cache folder.
    return cacheFolder() / ("read-" + std::to_string(slot) + ".json");
}

std::filesystem::path SharedStore::contentURL(const std::filesystem::path& file) const
{
    // Only the first real component below the store counts: a file at <store>/a/b/c.json gives
    // <store>/a, and the store folder itself gives the store.
    const std::filesystem::path relative = file.lexically_relative(contentStoreURL());
    for (const auto& part : relative) {
        if (!part.empty() && part != ".")
            return contentStoreURL() / part;
    }
    return contentStoreURL();
}

} // namespace pellowmar
