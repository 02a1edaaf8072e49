/*
 * Reads and writes the upgrade journal, a JSON state file in the shared store that holds the app
 * identity, the supported and retired performer sets, an install target, recovery bytes and
 * retained pending bytes. The strict load lets file and JSON errors escape. The tolerant load
 * returns an empty journal when the file is absent or unreadable, and falls back to salvage when
 * the JSON is malformed. Each record or clear method loads strictly, changes one part and writes
 * the whole journal back, so an error while loading stops it before anything is saved.
 */
#include "store/app-upgrade-journal.h"

#include "base/file.h"
#include "base/json.h"
#include "store/raw-state-readers.h"
#include "store/shared-store.h"

#include <vector>

namespace pellowmar {

namespace {
// The member is required, so the reader decides what happens when it is absent; duplicate ids in
// the list collapse into one entry.
std::set<std::string> readSet(const JsonReader& reader, std::string_view key)
{
    const auto list = reader.required<std::vector<std::string>>(key);
    return { list.begin(), list.end() };
}

// The set is ordered, so the written list is always sorted and holds no duplicates.
std::vector<std::string> listOf(const std::set<std::string>& set)
{
    return { set.begin(), set.end() };
}

// A missing member, or one that does not convert to bytes, gives nullopt instead of throwing, so
// one bad member does not cost salvage the others.
std::optional<Bytes> bytesMember(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    if (found == object.end())
        return std::nullopt;
    try {
        return fromJson<Bytes>(*found);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}
} // namespace

Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

AppUpgradeJournal::Target AppUpgradeJournal::Target::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return { reader.required<std::string>("version"), reader.required<std::int64_t>("build") };
}

Json AppUpgradeJournal::Target::toJson() const
{
    return JsonWriter().set("version", version).set("build", build).take();
}

AppUpgradeJournal::Recovery AppUpgradeJournal::Recovery::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return { reader.optional<Bytes>("publication"), reader.optional<Bytes>("pending") };
}

Json AppUpgradeJournal::Recovery::toJson() const
{
    return JsonWriter().set("publication", publication).set("pending", pending).take();
}

AppUpgradeJournal AppUpgradeJournal::fromJson(const Json& json)
{
    const JsonReader reader(json);
    AppUpgradeJournal journal;
    journal.appIdentity = reader.optional<std::string>("appIdentity");
    journal.supported = readSet(reader, "supported");
    journal.retired = readSet(reader, "retired");
    journal.installing = reader.optional<Target>("installing");
    journal.recovery = reader.optional<Recovery>("recovery");
    journal.retainedPending = reader.optional<Bytes>("retainedPending");
    return journal;
}

// Starts from an empty journal and copies in only what still reads cleanly. The app identity, the
// supported set and the install target are never recovered, and non-string entries in the retired
// list are skipped.
AppUpgradeJournal AppUpgradeJournal::salvage(std::string_view bytes)
{
    AppUpgradeJournal journal;
    Json json;
    try {
        json = parseJson(bytes);
    } catch (const JsonError&) {
        return journal;
    }
    if (!json.is_object())
        return journal;
    // A retired performer that is forgotten would have its content pruned while
    // a kept desktop may still need it.
    if (const auto retired = json.find("retired"); retired != json.end() && retired->is_array()) {
        for (const Json& id : *retired) {
            if (id.is_string())
                journal.retired.insert(id.get<std::string>());
        }
    }
    if (const auto recovery = json.find("recovery"); recovery != json.end() && recovery->is_object()) {
        // Recovery is kept only when at least one of its two members could be read; an object with
        // neither leaves the journal without one.
        Recovery kept { bytesMember(*recovery, "publication"), bytesMember(*recovery, "pending") };
        if (kept.publication || kept.pending)
            journal.recovery = std::move(kept);
    }
    journal.retainedPending = bytesMember(json, "retainedPending");
    return journal;
}

Json AppUpgradeJournal::toJson() const
{
    return JsonWriter()
        .set("appIdentity", appIdentity)
        .set("supported", listOf(supported))
        .set("retired", listOf(retired))
        .set("installing", installing)
        .set("recovery", recovery)
        .set("retainedPending", retainedPending)
        .take();
}

AppUpgradeJournal SharedStore::loadUpgradeJournal() const
{
    const auto bytes = readStateFile(upgradeJournalName);
    if (!bytes)
        return {};
    return AppUpgradeJournal::fromJson(parseJson(*bytes));
}

// A file error or a missing file gives an empty journal; a JSON error, from parsing or from
// reading the fields, hands the same bytes to salvage.
AppUpgradeJournal SharedStore::loadUpgradeJournalTolerantly() const
{
    std::optional<std::string> bytes;
    try {
        bytes = readStateFile(upgradeJournalName);
    } catch (const FileError&) {
        return {};
    }
    if (!bytes)
        return {};
    try {
        return AppUpgradeJournal::fromJson(parseJson(*bytes));
    } catch (const JsonError&) {
        return AppUpgradeJournal::salvage(*bytes);
    }
}

void SharedStore::saveUpgradeJournal(const AppUpgradeJournal& journal) const
{
    writeStateFile(upgradeJournalName, dumpJson(journal.toJson()));
}

void SharedStore::recordAppIdentity(const std::string& identity, const std::set<std::string>& currentPerformers) const
{
    AppUpgradeJournal journal = loadUpgradeJournal();
    journal.appIdentity = identity;
    // The supported set is replaced outright, not merged, and any recorded install target is
    // dropped.
    journal.supported = currentPerformers;
    journal.installing.reset();
    saveUpgradeJournal(journal);
}

void SharedStore::recordAppIdentity(const std::string& identity) const
{
    recordAppIdentity(identity, currentPerformerIDs());
}

void SharedStore::recordInstalling(const std::string& version, std::int64_t build) const
{
    AppUpgradeJournal journal = loadUpgradeJournal();
    journal.installing = AppUpgradeJournal::Target { version, build };
    saveUpgradeJournal(journal);
}

void SharedStore::clearUpgradeRecovery() const
{
    AppUpgradeJournal journal = loadUpgradeJournal();
    // The recovery's pending bytes move to retainedPending before the recovery is dropped. A
    // recovery holding only a publication, or no recovery at all, leaves retainedPending empty and
    // discards any value it held before.
    journal.retainedPending = journal.recovery ? journal.recovery->pending : std::nullopt;
    journal.recovery.reset();
    saveUpgradeJournal(journal);
}

void SharedStore::clearRetainedPending() const
{
    AppUpgradeJournal journal = loadUpgradeJournal();
    journal.retainedPending.reset();
    saveUpgradeJournal(journal);
}

} // namespace pellowmar
