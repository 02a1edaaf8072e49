/*
 * Decodes the performer directory file into listings kept as written, then turns one listing into
 * a Performer. A listing is refused with PerformerDirectoryError when its category, id, grid
 * texts, story pairs or sprite path fail. Decoding checks only shapes and types through
 * JsonReader; the rules on values apply in PerformerDirectory::performer, one listing at a time.
 */
#include "content/performer-directory-file.h"

#include "base/file.h"
#include "base/json.h"
#include "content/identifiers.h"
#include "content/performer-directory.h"

namespace pellowmar {

// The directory's records are only ever read, so they have no written form.
template <class T>
concept ReadOnlyRecord = !JsonRecord<T> && requires(const Json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
};

// A ReadOnlyRecord type is decoded by its own fromJson, which is how the reader handles
// required<Engine>, optional<Geometry> and the list of listings.
template <ReadOnlyRecord T>
struct JsonCoding<T> {
    static T read(const Json& json) { return T::fromJson(json); }
};

PerformerListing::Engine::Geometry PerformerListing::Engine::Geometry::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<bool>("authoredOrder"), reader.required<double>("squareTolerance"),
        reader.required<std::string>("refusal")};
}

PerformerListing::Engine PerformerListing::Engine::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<std::string>("kind"), reader.optional<bool>("clipsToWidgets"),
        reader.optional<Geometry>("geometry")};
}

PerformerListing::StoryListing PerformerListing::StoryListing::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {reader.required<std::string>("id"), reader.required<std::string>("grid"),
        reader.required<std::vector<std::int64_t>>("scenes"),
        reader.required<std::vector<std::vector<std::int64_t>>>("pairs")};
}

template <>
struct JsonCoding<Performer::Portrait> {
    static Performer::Portrait read(const Json& json)
    {
        const JsonReader reader(json);
        // Portrait is decoded by this dedicated coding from "clip" and "frame".
        return {reader.required<std::string>("clip"), reader.required<std::int64_t>("frame")};
    }
};

bool PerformerListing::precedes(const PerformerListing& a, const PerformerListing& b)
{
    // Order decides first and id only breaks ties: order 2 with id "z" comes before order 3 with
    // id "a".
    if (a.order != b.order)
        return a.order < b.order;
    return a.id < b.id; // UTF-8 byte order is code point order
}

PerformerListing PerformerListing::fromJson(const Json& json)
{
    const JsonReader reader(json);
    PerformerListing listing;
    listing.id = reader.required<std::string>("id");
    listing.order = reader.required<std::int64_t>("order");
    listing.name = reader.required<std::string>("name");
    listing.summary = reader.required<std::string>("summary");
    listing.category = reader.required<std::string>("category");
    // "layouts" is the string "all" (every grid) or a list of grid texts.
    const Json* layouts = reader.find("layouts");
    // A missing layouts member is refused with a JsonError naming it, as the reader does for other
    // required members.
    if (!layouts)
        throw JsonError("layouts", "missing required member");
    if (layouts->is_string()) {
        // The string "all" leaves layouts empty, which the conversion below reads as every grid;
        // any other string is refused.
        if (layouts->get<std::string>() != "all")
            throw JsonError("layouts", "expected \"all\" or an array of grid texts");
    } else {
        listing.layouts = reader.required<std::vector<std::string>>("layouts");
    }
    listing.sprite = reader.required<std::string>("sprite");
    listing.clips = reader.required<std::vector<std::string>>("clips");
    listing.portrait = reader.required<Performer::Portrait>("portrait");
    listing.pixelArt = reader.required<bool>("pixelArt");
    listing.sceneIDs = reader.required<std::vector<std::int64_t>>("sceneIDs");
    listing.aliases = reader.required<std::vector<std::string>>("aliases");
    listing.engine = reader.required<Engine>("engine");
    listing.requirements = reader.required<std::vector<std::string>>("requires");
    listing.story = reader.optional<StoryListing>("story");
    // Absent optional members leave their fields empty rather than failing the read.
    listing.opening = reader.optional<std::vector<std::int64_t>>("opening");
    listing.openingGrid = reader.optional<std::string>("openingGrid");
    return listing;
}

PerformerDirectoryFile PerformerDirectoryFile::fromJson(const Json& json)
{
    const JsonReader reader(json);
    PerformerDirectoryFile file;
    file.format = reader.required<std::int64_t>("format");
    file.performers = reader.required<std::vector<PerformerListing>>("performers");
    file.copy = reader.required<CopyTable>("copy");
    return file;
}

// The message carries the subject, so the refused entry is named in it.
PerformerDirectoryError::PerformerDirectoryError(Kind kind, std::string subject)
    : std::runtime_error("invalid performer directory entry: " + subject)
    , kind_(kind)
    , subject_(std::move(subject))
{
}

PerformerDirectoryError PerformerDirectoryError::invalid(std::string subject)
{
    return PerformerDirectoryError(Kind::invalid, std::move(subject));
}

Performer PerformerDirectory::performer(const Listing& listing)
{
    // Every refusal names the listing's id, whichever check failed.
    const auto refuse = [&] { return DirectoryError::invalid(listing.id); };

    const auto category = performerCategoryFromCaseName(listing.category);
    if (!category)
        throw refuse();
    if (!isPerformerID(listing.id))
        throw refuse();

    std::set<GridSize> layouts;
    // One bad grid text refuses the whole performer; repeated texts collapse in the set, and an
    // absent list grants all fifteen valid grids.
    if (listing.layouts) {
        for (const std::string& text : *listing.layouts) {
            const auto grid = GridSize::fromText(text);
            if (!grid)
                throw refuse();
            layouts.insert(*grid);
        }
    } else {
        layouts.insert(GridSize::all().begin(), GridSize::all().end());
    }

    std::optional<Story> story;
    if (listing.story) {
        // The story grid must be the text of a valid grid, or the performer is refused.
        const auto grid = GridSize::fromText(listing.story->grid);
        if (!grid)
            throw refuse();
        story = Story{listing.story->id, *grid, listing.story->scenes, listing.story->pairs};
        // Alignment and the shuffle badges index the story's scenes with these
        // positions; a pair outside the list would read past its end.
        if (!story->pairsAreInside())
            throw refuse();
    }

    // The sprite folder is joined to the version folder; a name that climbs out of
    // it would make the stage read files outside the downloaded content.
    if (!isContainedRelativePath(listing.sprite))
        throw refuse();

    // Engine and requirements stay on the listing; the Performer gets only the fields copied
    // below.
    Performer performer;
    performer.id = listing.id;
    performer.name = listing.name;
    performer.summary = listing.summary;
    performer.category = *category;
    performer.layouts = std::move(layouts);
    performer.sprite = listing.sprite;
    performer.clips = listing.clips;
    performer.portrait = listing.portrait;
    performer.pixelArt = listing.pixelArt;
    performer.story = std::move(story);
    performer.sceneIDs = listing.sceneIDs;
    performer.opening = listing.opening;
    // A bad opening grid text does not refuse the performer: it leaves openingGrid empty, and
    // DesktopComposition::opening then falls back to another grid.
    if (listing.openingGrid)
        performer.openingGrid = GridSize::fromText(*listing.openingGrid);
    performer.searchAliases = listing.aliases;
    return performer;
}

} // namespace pellowmar
