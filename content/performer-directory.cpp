#include "content/performer-directory.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-text-bounds.h"
#include "text/content-copy.h"
#include "text/copy.h"
#include "text/text-table.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace pellowmar {
namespace {

struct Cache {
    std::shared_ptr<const std::unordered_map<std::string, PerformerListing>> listingsByID;
    std::shared_ptr<const std::vector<Performer>> performers;
    std::shared_ptr<const TextTable> contentCopy;
    std::shared_ptr<const SceneIdentity::Table> sceneIdentities;
    std::shared_ptr<const SceneIdentity::KeyMap> sceneIDsByKey;
};

std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

Cache& cache()
{
    static Cache value;
    return value;
}

template <class T>
std::shared_ptr<const T> copyOut(std::shared_ptr<const T> Cache::*field)
{
    std::lock_guard guard(lock());
    return cache().*field;
}

// The texts the views show as names: of the performers, listed and built in,
// and the scenes' names and labels. A copy row that translates one of them
// holds names; any other row, summaries and descriptions.
std::unordered_set<std::string_view> shownAsNames(const PerformerDirectory::Contents& contents, ScenePool scenes)
{
    std::unordered_set<std::string_view> names;
    for (const auto& [id, listing] : *contents.listingsByID)
        names.insert(listing.name);
    for (const Performer& performer : Performer::builtIn())
        names.insert(performer.name);
    for (const WorldScene& scene : scenes)
        names.insert({scene.name, scene.style, scene.category});
    return names;
}

// The built-in content table with every source text of the file's copy laid over
// it whole: a source the file names keeps only the languages the file gives. A
// row too long for the kind of text it translates is not laid over.
std::shared_ptr<const TextTable> mergedContentCopy(const PerformerDirectoryFile::CopyTable& copy,
    const std::unordered_set<std::string_view>& names)
{
    auto table = std::make_shared<TextTable>(Copy::contentTable());
    for (const auto& [source, texts] : copy) {
        if (!copyRowFits(source, texts, names.contains(source) ? ContentTextKind::name : ContentTextKind::prose))
            continue;
        TextEntry entry;
        for (const auto& [code, text] : texts) {
            if (const auto language = UILanguage::fromRawValue(code))
                entry.set(*language, text);
        }
        table->replace(source, std::move(entry));
    }
    return table;
}

// The performer the catalog gives each scene id to; the first scene of an id
// counts, as in the scene maps.
std::unordered_map<std::int64_t, std::string_view> sceneOwners(ScenePool scenes)
{
    std::unordered_map<std::int64_t, std::string_view> owners;
    for (const WorldScene& scene : scenes) {
        if (!scene.key.empty())
            owners.emplace(scene.id, scene.performer);
    }
    return owners;
}

// Whether the performer names a scene, among its own, its story's or its
// opening's, that the catalog gives to another performer.
bool claimsOthersScenes(const Performer& performer, const std::unordered_map<std::int64_t, std::string_view>& owners)
{
    const auto foreign = [&](std::int64_t id) {
        const auto owner = owners.find(id);
        return owner != owners.end() && owner->second != performer.id;
    };
    const auto anyForeign
        = [&](const std::vector<std::int64_t>& ids) { return std::any_of(ids.begin(), ids.end(), foreign); };
    return anyForeign(performer.sceneIDs) || (performer.story && anyForeign(performer.story->scenes))
        || (performer.opening && anyForeign(*performer.opening));
}

} // namespace

void PerformerDirectory::install(const std::filesystem::path& folder, ScenePool scenes)
{
    install(prepare(folder, scenes));
}

PerformerDirectory::Prepared PerformerDirectory::prepare(const std::filesystem::path& folder, ScenePool scenes)
{
    Prepared prepared;
    // Scene maps: the built-in identities with the catalog's laid over them.
    auto identities = std::make_shared<SceneIdentity::Table>(SceneIdentity::legacyIDs());
    SceneIdentity::Table catalogIdentities;
    // Each picture's path is looked at on disk once, however many scenes name
    // it: a catalog may list tens of thousands.
    std::unordered_set<std::string_view> looked;
    for (const WorldScene& scene : scenes) {
        if (scene.key.empty())
            continue;
        // A picture that leads out of the folder through a link spoils the
        // version; a name that only climbs out on paper, its installation.
        if (!prepared.unreadable && looked.insert(scene.file).second
            && !staysInside(folder, std::filesystem::path("Design") / scene.file))
            prepared.unreadable = std::make_exception_ptr(DirectoryError::invalid(scene.key));
        if (!prepared.uninstallable && !isContainedRelativePath(scene.file))
            prepared.uninstallable = std::make_exception_ptr(DirectoryError::invalid(scene.key));
        catalogIdentities.emplace(scene.id, SceneIdentity{scene.key, scene.performer}); // first occurrence counts
    }
    for (auto& [id, identity] : catalogIdentities)
        (*identities)[id] = std::move(identity);
    auto keys = std::make_shared<SceneIdentity::KeyMap>();
    for (const auto& [id, identity] : *identities)
        keys->emplace(identity.key, id); // of several ids with one key, the smallest
    prepared.sceneIdentities = std::move(identities);
    prepared.sceneIDsByKey = std::move(keys);

    try {
        const std::optional<std::string> bytes = readFileIfExists(folder / fileName, FollowLinks::yes, maxFileBytes);
        if (bytes) {
            const File file = File::fromJson(*ParsedJson(*bytes));
            prepared.contents = read(file, folder, scenes);
            prepared.contentCopy = mergedContentCopy(file.copy, shownAsNames(prepared.contents, scenes));
        } else {
            prepared.contents.listingsByID = std::make_shared<std::unordered_map<std::string, PerformerListing>>();
            prepared.contents.performers
                = std::shared_ptr<const std::vector<Performer>>(std::shared_ptr<void>(), &Performer::builtIn());
        }
    } catch (const JsonError&) {
        prepared.unreadable = std::current_exception();
    } catch (const FileError&) {
        prepared.unreadable = std::current_exception();
    } catch (const DirectoryError&) {
        prepared.unreadable = std::current_exception();
    }
    return prepared;
}

void PerformerDirectory::install(const Prepared& prepared)
{
    if (prepared.unreadable)
        std::rethrow_exception(prepared.unreadable);
    if (prepared.uninstallable)
        std::rethrow_exception(prepared.uninstallable);
    // Without a directory file the installed performers stay unset, which
    // stands for the built-in roster.
    std::shared_ptr<const std::vector<Performer>> performers;
    if (prepared.contentCopy)
        performers = prepared.contents.performers;

    std::lock_guard guard(lock());
    Cache& current = cache();
    current.listingsByID = prepared.contents.listingsByID;
    current.performers = std::move(performers);
    current.sceneIdentities = prepared.sceneIdentities;
    current.sceneIDsByKey = prepared.sceneIDsByKey;
    current.contentCopy = prepared.contentCopy;
    // The text lookup keeps its own slot; it changes under this lock so that the
    // performers and their texts never disagree.
    installContentCopy(prepared.contentCopy);
}

PerformerDirectory::Contents PerformerDirectory::read(const File& file, const std::filesystem::path& folder,
    ScenePool scenes)
{
    if (file.format != 1)
        throw DirectoryError::invalid(std::string(fileName));
    auto byID = std::make_shared<std::unordered_map<std::string, PerformerListing>>();
    std::vector<Listing> sorted;
    sorted.reserve(file.performers.size());
    for (const Listing& listing : file.performers) {
        Listing bounded = withTextsBounded(listing);
        if (!byID->emplace(bounded.id, bounded).second)
            throw DirectoryError::invalid(std::string(fileName));
        sorted.push_back(std::move(bounded));
    }
    std::sort(sorted.begin(), sorted.end(), &Listing::precedes);
    const auto owners = sceneOwners(scenes);
    auto converted = std::make_shared<std::vector<Performer>>();
    for (const Listing& listing : sorted) {
        Performer next = performer(listing);
        if (!staysInside(folder, listing.sprite) || claimsOthersScenes(next, owners))
            throw DirectoryError::invalid(listing.id);
        // Its opening arrangement would have no scenes to fill its cells with;
        // the rest of the directory is still good.
        if (next.hasOpeningScenes())
            converted->push_back(std::move(next));
    }
    return {std::move(byID), std::move(converted)};
}

std::shared_ptr<const std::vector<Performer>> PerformerDirectory::performers()
{
    if (auto installed = copyOut(&Cache::performers))
        return installed;
    return std::shared_ptr<const std::vector<Performer>>(std::shared_ptr<void>(), &Performer::builtIn());
}

std::shared_ptr<const std::unordered_map<std::string, PerformerListing>> PerformerDirectory::installedListings()
{
    return copyOut(&Cache::listingsByID);
}

std::optional<Performer> PerformerDirectory::performer(std::string_view id)
{
    const auto list = performers();
    const auto found = std::find_if(list->begin(), list->end(), [id](const Performer& p) { return p.id == id; });
    if (found == list->end())
        return std::nullopt;
    return *found;
}

std::optional<PerformerDirectory::Listing> PerformerDirectory::listing(std::string_view id)
{
    std::lock_guard guard(lock());
    const auto& listings = cache().listingsByID;
    if (!listings || listings->empty())
        return std::nullopt;
    const auto found = listings->find(std::string(id));
    if (found == listings->end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<const TextTable> PerformerDirectory::contentCopy()
{
    return copyOut(&Cache::contentCopy);
}

std::shared_ptr<const SceneIdentity::Table> PerformerDirectory::installedSceneIdentities()
{
    return copyOut(&Cache::sceneIdentities);
}

std::shared_ptr<const SceneIdentity::KeyMap> PerformerDirectory::installedSceneIDsByKey()
{
    return copyOut(&Cache::sceneIDsByKey);
}

std::optional<Story::ShuffleRole> Story::shuffleRole(std::int64_t scene)
{
    const auto performers = PerformerDirectory::performers();
    for (const Performer& performer : *performers) {
        if (!performer.story)
            continue;
        if (const auto role = performer.story->roleOf(scene))
            return role;
    }
    return std::nullopt;
}

} // namespace pellowmar
