#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

class AppUpgradeJournal;
class FileWriter;
class LanguagePreference;
struct DesktopComposition;
struct DesktopDraft;
struct GridSize;
struct LoadedPublication;
struct Performer;
struct PublishedDesktop;
struct SavedDesktopDraft;
struct WidgetReceipt;

// The handle on the group container that the app and the widget extension
// share. It holds nothing but the container's root: every call reads or writes
// its files anew, and every path is derived from the root by fixed relative
// paths, so both programs find the same files.
class SharedStore {
public:
    struct Header;
    struct Selection;

    // The folders inside the container, relative to its root, as both programs
    // lay them out.
    static constexpr std::string_view stateFolderPath = "Library/Application Support/dev.pellowmar.app";
    static constexpr std::string_view cacheFolderPath = "Library/Caches/dev.pellowmar.app";

    // File names in the state folder.
    static constexpr std::string_view publishedDesktopName = "desktop.json";
    static constexpr std::string_view pendingCompositionName = "pending-desktop.json";
    static constexpr std::string_view preferencesName = "preferences.json";
    static constexpr std::string_view draftName = "draft.json";
    static constexpr std::string_view selectionName = "selected-performer.json";
    static constexpr std::string_view upgradeJournalName = "app-upgrade.json";
    static constexpr std::string_view layoutMarkerName = "storage-layout-v2.json";
    static constexpr std::string_view downloadedListName = "downloaded-performers.json";
    static constexpr std::string_view contentStoreName = "CloudContent";
    static constexpr std::string_view retiredLegacyMarkerName = "retired-dorvel-data.json";

    // Nothing is created or checked on disk. State files are written through
    // `writer` when one is given (tests hand in one that fails), else straight
    // to the file system.
    explicit SharedStore(std::filesystem::path root, std::shared_ptr<const FileWriter> writer = nullptr);

    // The app's store on the group container named by the build configuration.
    // Throws ProductError::storageUnavailable when there is no group name or no
    // place for the container.
    static SharedStore appGroup();
    // The group names the build was configured with.
    static std::string_view appGroupIdentifier();
    static std::string_view legacyAppGroupIdentifier();
    // Where the container of an application group lies: $XDG_DATA_HOME/<group>
    // (default ~/.local/share/<group>). No value when the group name is not a
    // single plain folder name or the environment names no absolute data folder.
    static std::optional<std::filesystem::path> containerFor(std::string_view group);

    // The earlier product's container for the one-time migrations, or no value:
    // none once its data was retired, when no legacy group is given, or when
    // nothing exists at its container path.
    std::optional<std::filesystem::path> legacyRoot(std::optional<std::string> legacyGroup) const;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path stateFolder() const;
    std::filesystem::path cacheFolder() const;
    std::filesystem::path stateFile(std::string_view name) const;
    std::filesystem::path rootFile(std::string_view name) const;

    std::filesystem::path publishedDesktopURL() const { return stateFile(publishedDesktopName); }
    std::filesystem::path pendingCompositionURL() const { return stateFile(pendingCompositionName); }
    std::filesystem::path preferencesURL() const { return stateFile(preferencesName); }
    std::filesystem::path draftURL() const { return stateFile(draftName); }
    std::filesystem::path selectionURL() const { return stateFile(selectionName); }
    std::filesystem::path upgradeJournalURL() const { return stateFile(upgradeJournalName); }
    std::filesystem::path layoutMarkerURL() const { return stateFile(layoutMarkerName); }
    std::filesystem::path downloadedListURL() const { return stateFile(downloadedListName); }
    std::filesystem::path contentStoreURL() const { return stateFile(contentStoreName); }
    // The top-level folder of the content store (a version folder) that holds
    // `file`, which must lie inside the store folder.
    std::filesystem::path contentURL(const std::filesystem::path& file) const;

    // The state-folder file when it exists, else the file of the same name
    // directly under the root, where files lived before storage layout 2.
    std::filesystem::path stateFileWithRootFallback(std::string_view name) const;
    // Reads the state file; no value when it does not exist, a read failure
    // is thrown (FileError).
    std::optional<std::string> readStateFile(std::string_view name) const;
    std::optional<std::string> readStateFileWithRootFallback(std::string_view name) const;
    // Creates the state folder, then replaces the file atomically.
    void writeStateFile(std::string_view name, std::string_view bytes) const;

    // The published desktop. Publishing writes nothing and throws
    // ProductError::invalidComposition for an invalid publication. Loading
    // reads with root fallback; no file is no value; an unreadable file or
    // header throws FileError or JsonError; a schema other than 2 or 3, a
    // broken record or an invalid arrangement throws invalidComposition.
    PublishedDesktop publish(const PublishedDesktop& publication) const;
    std::optional<LoadedPublication> loadPublication() const;

    // The applied composition that waits for placement. Loading reads with
    // root fallback and throws invalidComposition for any unusable file;
    // removing touches only the state-folder file.
    std::optional<DesktopComposition> loadPendingComposition() const;
    void savePendingComposition(const DesktopComposition& composition) const;
    void removePendingComposition() const;

    // The interface language shared with the widget extension.
    void savePreferences(LanguagePreference language) const;
    // Reads with root fallback; a missing, unreadable or undecodable file is
    // `system`.
    LanguagePreference loadSharedPreferences() const;
    // Writes `language` when the stored preference differs; true when it did
    // (the caller then reloads the widget timelines). A failed write is
    // ignored: the extension keeps the old language until the next change.
    bool syncSharedPreferences(LanguagePreference language) const;

    // Widget receipts: one file per slot 0 to 8 in the cache folder.
    std::filesystem::path receiptURL(int slot) const;
    // Writes nothing and reports nothing for a slot outside 0 to 8; folder,
    // encoding and write failures are thrown.
    void writeReceipt(const WidgetReceipt& receipt) const;
    // The receipt of a slot (cache folder, else the root) when it answers the
    // publication; every failure and refusal is no value.
    std::optional<WidgetReceipt> readReceipt(int slot, const PublishedDesktop& publication) const;

    // "draft.json" (never under the root): no value when absent; read and
    // decoding failures are thrown.
    std::optional<SavedDesktopDraft> loadDraft() const;
    // A draft file the running build cannot use is first copied, byte for
    // byte, to "draft-recovery-<UUID>.json"; when that copy fails, the save
    // fails and the old file stays.
    void saveDraft(const DesktopDraft& draft) const;

    // The performer chosen last. Reading counts every failure as no selection.
    void saveSelection(const std::string& performer) const;
    std::optional<std::string> loadSelection() const;

    // The upgrade journal. A missing file is the empty journal; read and
    // decoding failures are thrown.
    AppUpgradeJournal loadUpgradeJournal() const;
    // Missing and unreadable count as the empty journal; one that does not
    // decode gives what AppUpgradeJournal::salvage can still read of it.
    AppUpgradeJournal loadUpgradeJournalTolerantly() const;
    void saveUpgradeJournal(const AppUpgradeJournal& journal) const;
    // Records the build that starts the model and the performers it supports,
    // and ends any recorded installation.
    void recordAppIdentity(const std::string& identity, const std::set<std::string>& currentPerformers) const;
    // The same with the performers of the installed directory (or the roster).
    void recordAppIdentity(const std::string& identity) const;
    void recordInstalling(const std::string& version, std::int64_t build) const;
    // Once the widgets confirmed a replacement desktop, the kept publication is
    // dropped and the kept pending composition moves to `retainedPending`.
    void clearUpgradeRecovery() const;
    void clearRetainedPending() const;

    // Which grid the widgets show, which performer fits it, and which
    // performers any local state still uses; see raw-state-readers.h.
    std::optional<GridSize> shownGrid() const;
    std::optional<Performer> performerForShownGrid(const std::vector<Performer>& performers) const;
    std::set<std::string> performersInUse() const;

private:
    std::filesystem::path root_;
    std::shared_ptr<const FileWriter> writer_;
};

} // namespace pellowmar
