#pragma once
#include "base/json-fwd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

class Defaults;
struct MigrationContentAccess;

// Carries the earlier product's state over into this app, once, in two stages:
// at launch its state files, downloaded content and six settings are copied
// (`migrate`); when the model starts, what is left of its data is archived in
// "LegacyDorvel", its content records are imported, its content and receipts
// are deleted and the data is marked retired (`retireLegacyData`). The two
// markers in the state folder tell which stage is due. Every step throws at its
// first failure and nothing is rolled back; a stage that failed runs again at
// the next start and its repeated steps are harmless.
class IdentityMigration {
public:
    // The content of the identity marker.
    struct Report {
        std::vector<std::string> copied;   // item names, in item-list order
        std::vector<std::string> defaults; // setting keys, in key-list order

        bool operator==(const Report&) const = default;
        static Report fromJson(const Json& json);
        Json toJson() const;
    };

    static constexpr std::string_view identityMarkerName = "migrated-from-dorvel.json";
    static constexpr std::string_view archiveFolderName = "LegacyDorvel";
    static constexpr std::string_view archivedDefaultsName = "preferences.plist";
    static constexpr std::string_view contentRecordsName = "ContentRecords";
    static constexpr std::string_view legacySuiteName = "dev.dorvel.app";

    // The earlier product's items, in the order they are handled.
    static const std::vector<std::string>& itemNames();
    // The settings carried over, in order.
    static const std::vector<std::string>& settingKeys();
    // The earlier product's widget receipts, slots 0 to 8.
    static const std::vector<std::string>& receiptNames();

    // Copies the earlier product's items that the app lacks and the settings it
    // has not set, then writes the identity marker (even when nothing was
    // copied). No report, and nothing changed, when the marker already exists.
    // A legacy root that is the store root itself is never read.
    static std::optional<Report> migrate(const std::filesystem::path& storeRoot,
        const std::optional<std::filesystem::path>& legacyRoot, const Defaults* legacyDefaults,
        Defaults& appDefaults, const MigrationContentAccess& content);

    // Archives and deletes the earlier product's data once the identity
    // migration is done, after checking that the app's own current content is
    // intact. Does nothing without a legacy root, for the store's own root,
    // before the identity marker or after the retired marker.
    static void retireLegacyData(const std::filesystem::path& storeRoot,
        const std::optional<std::filesystem::path>& legacyRoot, Defaults* legacyDefaults,
        std::string_view suiteName, const MigrationContentAccess& content);

    // Keeps a record of every well-formed content snapshot of the earlier
    // product (and of every delivery that points at one) in the archive's
    // "ContentRecords", and deletes those snapshots. Malformed snapshots and
    // deliveries stay where they are.
    static void importLegacyContent(const std::filesystem::path& contentFolder,
        const std::filesystem::path& archiveFolder);

    // Throws ProductError::invalidContent unless the current content version is
    // installed, its manifest is valid and names it, and every listed file has
    // the listed size and SHA-256 digest. A file that cannot be read and a
    // symbolic link in the folder throw FileError.
    static void verifyCurrentContent(const MigrationContentAccess& content);
};

} // namespace pellowmar
