#pragma once
#include "content/content-file-limits.h"
#include "content/performer-directory-file.h"
#include "content/performer.h"
#include "content/scene-identity.h"
#include "content/scene-pool.h"
#include "content/world-scene.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellowmar {

class TextTable;

// The process-wide performer directory: the performers, listings, content texts
// and scene maps of the content version installed last. Every reader copies an
// immutable snapshot out under one lock and works on it after releasing the lock,
// so a reader sees either the whole previous directory or the whole new one.
class PerformerDirectory {
public:
    using File = PerformerDirectoryFile;
    using Listing = PerformerListing;
    using DirectoryError = PerformerDirectoryError;

    static constexpr std::string_view fileName = "performer-directory.json";
    static constexpr std::size_t maxFileBytes = maxPerformerDirectoryBytes;

    // Installs the directory of the content version in `folder` together with the
    // maps of `scenes` (the version's scene pool). Without a directory file the
    // built-in roster and content texts come back, but the scene maps are still
    // replaced. Throws JsonError, FileError or DirectoryError (see `read`); a
    // failed installation changes nothing.
    static void install(const std::filesystem::path& folder, ScenePool scenes);

    struct Contents;
    struct Prepared;
    // The directory of the version in `folder` with the maps of `scenes`, read
    // once and checked by the rules of an installation, without installing
    // anything: what the questions about the version read, and what an
    // installation puts in place. What reading it threw is kept in the value;
    // only a cancelled work is thrown.
    static Prepared prepare(const std::filesystem::path& folder, ScenePool scenes);
    // Installs a prepared directory, or throws what preparing it kept.
    static void install(const Prepared& prepared);

    // The installed performers, or the built-in roster while none is installed.
    static std::shared_ptr<const std::vector<Performer>> performers();
    // The installed listings by id; null or empty while none is installed.
    static std::shared_ptr<const std::unordered_map<std::string, Listing>> installedListings();
    static std::optional<Performer> performer(std::string_view id);
    static std::optional<Listing> listing(std::string_view id);

    // The installed content text table, or null for the built-in one.
    static std::shared_ptr<const TextTable> contentCopy();

    // One listing to a performer; throws DirectoryError carrying the listing's id.
    static Performer performer(const Listing& listing);

    // A directory file of the version in `folder` read by the rules of an
    // installation, without installing anything: the listings by id and the
    // performers in listing order, their texts held to the limits of their
    // kind (withTextsBounded). A performer without a story and without
    // scenes to open with is left out of the performers (its listing stays), so
    // that one such listing costs that performer only. Throws DirectoryError for
    // a format other than 1, a repeated id, a listing that does not convert, a
    // sprite folder that leads out of `folder` through a link, or a listing
    // that claims a scene of `scenes` (the version's scene pool) that the
    // catalog gives to another performer: arrangements of such a performer
    // could be made but never read back.
    struct Contents {
        std::shared_ptr<const std::unordered_map<std::string, Listing>> listingsByID;
        std::shared_ptr<const std::vector<Performer>> performers;
    };
    static Contents read(const File& file, const std::filesystem::path& folder, ScenePool scenes);

    struct Prepared {
        // The version's listings and performers; without a directory file
        // no listing and the built-in roster. Good only without `unreadable`.
        Contents contents;
        // What the installation sets besides: the merged content texts (null
        // without a directory file) and the scene maps.
        std::shared_ptr<const TextTable> contentCopy;
        std::shared_ptr<const SceneIdentity::Table> sceneIdentities;
        std::shared_ptr<const SceneIdentity::KeyMap> sceneIDsByKey;
        // What reading the directory threw (JsonError, FileError, or
        // DirectoryError for a file or a scene picture that leads out of the
        // folder): the version has no directory to ask or to install.
        std::exception_ptr unreadable;
        // A scene file name that only an installation refuses (DirectoryError).
        std::exception_ptr uninstallable;
    };

    // The installed scene maps; null before any installation in this process.
    static std::shared_ptr<const SceneIdentity::Table> installedSceneIdentities();
    static std::shared_ptr<const SceneIdentity::KeyMap> installedSceneIDsByKey();
};

} // namespace pellowmar
