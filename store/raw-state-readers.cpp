#include "store/raw-state-readers.h"

#include "base/file.h"
#include "base/json.h"
#include "content/performer-directory.h"
#include "content/saved-desktop-draft.h"
#include "store/downloaded-performer.h"
#include "store/app-upgrade-journal.h"
#include "store/shared-store.h"

namespace pellowmar {

namespace {
std::optional<std::int64_t> integerMember(const Json& value)
{
    try {
        return fromJson<std::int64_t>(value);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<std::string> readQuietly(const std::filesystem::path& path)
{
    try {
        return readFileIfExists(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}
} // namespace

std::optional<Json> rawComposition(std::optional<std::string_view> bytes)
{
    if (!bytes)
        return std::nullopt;
    Json object;
    try {
        object = parseJson(*bytes);
    } catch (const JsonError&) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;
    if (auto inner = object.find("composition"); inner != object.end() && inner->is_object())
        return *inner;
    return object;
}

std::optional<std::string> rawPerformer(std::optional<std::string_view> bytes)
{
    const auto composition = rawComposition(bytes);
    if (!composition)
        return std::nullopt;
    const auto performer = composition->find("performer");
    if (performer == composition->end() || !performer->is_string())
        return std::nullopt;
    return performer->get<std::string>();
}

std::optional<GridSize> rawGrid(std::optional<std::string_view> bytes)
{
    const auto composition = rawComposition(bytes);
    if (!composition)
        return std::nullopt;
    const auto grid = composition->find("grid");
    if (grid == composition->end() || !grid->is_object())
        return std::nullopt;
    for (const auto& member : grid->items()) {
        if (!integerMember(member.value()))
            return std::nullopt;
    }
    if (!grid->contains("rows") || !grid->contains("columns"))
        return std::nullopt;
    return GridSize { *integerMember(grid->at("rows")), *integerMember(grid->at("columns")) };
}

std::optional<GridSize> SharedStore::shownGrid() const
{
    const AppUpgradeJournal journal = loadUpgradeJournalTolerantly();
    std::optional<std::string> bytes;
    if (journal.recovery && journal.recovery->publication)
        bytes = textOf(*journal.recovery->publication);
    else
        bytes = readQuietly(publishedDesktopURL());
    const auto grid = rawGrid(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
    if (!grid || !grid->isValid())
        return std::nullopt;
    return grid;
}

std::optional<Performer> SharedStore::performerForShownGrid(const std::vector<Performer>& performers) const
{
    if (const auto grid = shownGrid()) {
        for (const Performer& performer : performers) {
            if (performer.layouts.contains(*grid))
                return performer;
        }
    }
    if (performers.empty())
        return std::nullopt;
    return performers.front();
}

std::set<std::string> currentPerformerIDs()
{
    std::set<std::string> ids;
    // Held for the loop: a directory installed meanwhile replaces the list.
    const auto listed = PerformerDirectory::performers();
    for (const Performer& performer : *listed)
        ids.insert(performer.id);
    return ids;
}

namespace {
std::optional<std::string_view> view(const std::optional<std::string>& bytes)
{
    return bytes ? std::optional<std::string_view>(*bytes) : std::nullopt;
}

std::optional<std::string_view> view(const std::optional<Bytes>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The performers of the state files a journal keeps; bytes without one are
// skipped.
void addKeptPerformers(const AppUpgradeJournal& journal, std::set<std::string>& ids)
{
    std::vector<std::optional<std::string>> kept;
    if (journal.recovery) {
        kept.push_back(rawPerformer(view(journal.recovery->publication)));
        kept.push_back(rawPerformer(view(journal.recovery->pending)));
    }
    kept.push_back(rawPerformer(view(journal.retainedPending)));
    for (auto& performer : kept) {
        if (performer)
            ids.insert(std::move(*performer));
    }
}
} // namespace

std::set<std::string> SharedStore::performersInUse() const
{
    // Everyone the app knows of, and whatever a journal that no longer decodes
    // still names: its retired performers and the ones of the desktops it kept.
    const auto fallback = [this] {
        std::set<std::string> everyone = currentPerformerIDs();
        for (const DownloadedPerformer& entry : readDownloadedPerformers(*this))
            everyone.insert(entry.id);
        const AppUpgradeJournal journal = loadUpgradeJournalTolerantly();
        everyone.insert(journal.retired.begin(), journal.retired.end());
        addKeptPerformers(journal, everyone);
        return everyone;
    };
    std::error_code error;
    const auto present = [&error](const std::filesystem::path& path) { return std::filesystem::exists(path, error); };

    std::set<std::string> inUse;
    if (present(draftURL())) {
        try {
            const auto draft = SavedDesktopDraft::fromJson(parseJson(readFile(draftURL())));
            inUse.insert(draft.performer);
            for (const auto& [performer, choice] : draft.choices)
                inUse.insert(performer);
        } catch (const FileError&) {
            return fallback();
        } catch (const JsonError&) {
            return fallback();
        }
    }

    for (const auto& path : { publishedDesktopURL(), pendingCompositionURL() }) {
        if (!present(path))
            continue;
        const auto performer = rawPerformer(view(readQuietly(path)));
        if (!performer)
            return fallback();
        inUse.insert(*performer);
    }

    if (!present(upgradeJournalURL()))
        return inUse;
    AppUpgradeJournal journal;
    try {
        journal = loadUpgradeJournal();
    } catch (const FileError&) {
        return fallback();
    } catch (const JsonError&) {
        return fallback();
    }
    addKeptPerformers(journal, inUse);
    return inUse;
}

} // namespace pellowmar
