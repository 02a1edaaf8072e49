/*
 * Converts performer entries to and from JSON and reads their list file from the store's state
 * folder. Decoding requires id, name, sprite and scenes, while previousSprites may be absent.
 * Lists become sets, so duplicates collapse and order is sorted. Reading treats a missing file, a
 * file error or any JSON error as an empty list.
 */
#include "store/downloaded-performer.h"

#include "base/file.h"
#include "base/json.h"
#include "store/shared-store.h"

namespace pellowmar {

namespace {
// Moves the strings into a set; e.g. ["b", "a", "b"] becomes {"a", "b"}.
std::set<std::string> setOf(std::vector<std::string> list)
{
    return { std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()) };
}
} // namespace

DownloadedPerformer DownloadedPerformer::fromJson(const Json& json)
{
    const JsonReader reader(json);
    DownloadedPerformer entry;
    entry.id = reader.required<std::string>("id");
    entry.name = reader.required<std::string>("name");
    entry.sprite = reader.required<std::string>("sprite");
    // An absent list leaves previousSprites without a value, which is kept apart from an empty
    // set.
    if (auto previous = reader.optional<std::vector<std::string>>("previousSprites"))
        entry.previousSprites = setOf(std::move(*previous));
    entry.scenes = setOf(reader.required<std::vector<std::string>>("scenes"));
    return entry;
}

Json DownloadedPerformer::toJson() const
{
    std::optional<std::vector<std::string>> previous;
    // Without recorded previous sprites the writer gets an empty optional, not an empty list.
    if (previousSprites)
        previous.emplace(previousSprites->begin(), previousSprites->end());
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("sprite", sprite)
        .set("previousSprites", previous)
        .set("scenes", std::vector<std::string>(scenes.begin(), scenes.end()))
        .take();
}

std::vector<DownloadedPerformer> readDownloadedPerformers(const SharedStore& store)
{
    // A single bad entry makes the whole list empty; only FileError and JsonError are caught.
    try {
        if (auto bytes = store.readStateFile(SharedStore::downloadedListName))
            return fromJson<std::vector<DownloadedPerformer>>(parseJson(*bytes));
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    return {};
}

} // namespace pellowmar
