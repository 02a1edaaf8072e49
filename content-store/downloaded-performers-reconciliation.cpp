#include "content-store/downloaded-performers-reconciliation.h"

#include "base/file.h"
#include "base/json-stream.h"
#include "content-store/content-version-name.h"
#include "content/content-file-limits.h"
#include "content/content-manifest.h"
#include "content/performer-directory.h"
#include "content/version-index.h"
#include "store/downloaded-performer.h"
#include "store/shared-store.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {

using ScenePaths = std::map<std::string, std::set<std::string>>;

// A scene file name that stays inside the version's "Design" folder.
bool isContainedSceneFile(const std::string& file)
{
    if (!file.empty() && file.front() == '/')
        return false;
    std::size_t start = 0;
    while (start <= file.size()) {
        const std::size_t end = std::min(file.find('/', start), file.size());
        if (end - start == 2 && file.compare(start, 2, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The scene entries of one index file, added to `found` by performer id. A file
// that is missing, does not parse, or is not an object whose "scenes" is an array
// of objects adds nothing. Read as it streams, as the catalog's loading reads
// it: a version whose catalog does not load may still hold tens of megabytes
// of scenes.
void collectScenes(const fs::path& indexFile, ScenePaths& found)
{
    ScenePaths listed;
    try {
        streamArrayMember(
            readFile(indexFile, FollowLinks::yes, indexFileBytes(indexFile.filename().string())), "scenes",
            [&listed] { listed.clear(); },
            [&listed](const Json& scene) {
                if (!scene.is_object())
                    throw JsonError({}, "expected an object");
                const auto performer = scene.find("performer");
                const auto file = scene.find("file");
                if (performer == scene.end() || file == scene.end() || !performer->is_string() || !file->is_string())
                    return;
                const std::string name = file->get<std::string>();
                if (isContainedSceneFile(name))
                    listed[performer->get<std::string>()].insert("Design/" + name);
            });
    } catch (const FileError&) {
        return;
    } catch (const JsonError&) {
        return;
    }
    for (auto& [performer, paths] : listed)
        found[performer].merge(paths);
}

// The scenes of one catalog that loaded: the same entries as its three files
// list, every one of them well formed.
void collectScenes(const ContentCatalog& catalog, ScenePaths& found)
{
    for (const auto* list : {&catalog.scenes, &catalog.storyScenes, &catalog.performerScenes}) {
        for (const WorldScene& scene : *list) {
            if (isContainedSceneFile(scene.file))
                found[scene.performer].insert("Design/" + scene.file);
        }
    }
}

// A listing that fails, at its start or halfway, finds nothing: scenes read
// from a partial listing would be as good as any, but the rule is simpler and
// the list only ever grows, so nothing recorded before is lost.
ScenePaths scenesOnDisk(const fs::path& storeFolder, VersionIndexes* readings)
{
    std::vector<fs::path> versions;
    std::error_code error;
    // Stepped with error codes: the range form throws when a step fails.
    for (fs::directory_iterator entry(storeFolder, error), end; !error && entry != end; entry.increment(error)) {
        if (isContentVersionName(entry->path().filename().string()))
            versions.push_back(entry->path());
    }
    if (error)
        return {};
    ScenePaths found;
    for (const fs::path& version : versions) {
        if (readings) {
            if (const auto index = readings->of(version); index->hasCatalog()) {
                collectScenes(index->catalog(), found);
                continue;
            }
        }
        for (const std::string& indexFile : ContentManifest::indexFiles())
            collectScenes(version / indexFile, found);
    }
    return found;
}

void reconcile(const SharedStore& store, VersionIndexes* readings)
{
    // Should the file ever hold one id twice, the later entry stands.
    std::map<std::string, DownloadedPerformer> entries;
    for (DownloadedPerformer& entry : readDownloadedPerformers(store)) {
        std::string id = entry.id;
        entries.insert_or_assign(std::move(id), std::move(entry));
    }

    ScenePaths found = scenesOnDisk(store.contentStoreURL(), readings);

    // Copied out under the directory's lock, used outside it.
    const auto performers = PerformerDirectory::performers();
    for (const Performer& performer : *performers) {
        DownloadedPerformer next { performer.id, performer.name, performer.sprite, std::set<std::string>(), {} };
        if (const auto old = entries.find(performer.id); old != entries.end()) {
            if (old->second.previousSprites)
                next.previousSprites = std::move(*old->second.previousSprites);
            next.previousSprites->insert(old->second.sprite);
            next.scenes = std::move(old->second.scenes);
        }
        if (const auto scenes = found.find(performer.id); scenes != found.end()) {
            next.scenes.merge(scenes->second);
            found.erase(scenes);
        }
        entries.insert_or_assign(performer.id, std::move(next));
    }
    // Performers that left the directory keep gathering what later versions
    // list for them; ids nobody recorded get no entry.
    for (auto& [id, scenes] : found) {
        if (const auto entry = entries.find(id); entry != entries.end())
            entry->second.scenes.merge(scenes);
    }

    Json list = Json::array();
    for (const auto& [id, entry] : entries)
        list.push_back(entry.toJson());
    store.writeStateFile(SharedStore::downloadedListName, dumpJson(list));
}

} // namespace

void reconcileDownloadedPerformers(const SharedStore& store)
{
    reconcile(store, nullptr);
}

void reconcileDownloadedPerformers(const SharedStore& store, VersionIndexes& readings)
{
    reconcile(store, &readings);
}

} // namespace pellowmar
