// The demo content version against the app's own checks: the catalog loads,
// every performer of the roster is playable and loads into the cast, a round
// of each builds and can be sampled, the scenes of a performer are told apart
// by their tile signatures, and the published layout matches the manifest.
// The version is generated once for the whole program.
#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "content/performer.h"
#include "detection/scene-tiles.h"
#include "detection/tile-reading.h"
#include "performance/performer-runtime.h"
#include "stage/cast-loading.h"
#include "stage/scene-assets.h"
#include "stage/stage-geometry.h"
#include "stage/stage-timeline.h"
#include "store/sha256-digest.h"
#include "text/copy.h"
#include "tests/support/temp-dir.h"
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-version.h"
#include "tools/demo-content/performer-sprites.h"
#include "tools/demo-content/scene-pictures.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// The version made by the test run's first step (see CMakeLists.txt), or,
// when the program runs by itself, one made here.
struct DemoVersion {
    // Used only when no prebuilt version is found. The generated version and site live inside it
    // and are removed with it.
    test::TempDir dir;
    fs::path version;
    fs::path site;
    ContentManifest manifest;

    // If PELLOWMAR_DEMO_CONTENT names a folder whose site already holds v1/manifest.json, that
    // folder's version and site are used, and the manifest is read from the version's
    // .manifest.json. Otherwise the version is generated into dir, its manifest kept, and the site
    // published from it. Either way, version, site and manifest are all set before any test runs.
    DemoVersion()
    {
        const char* made = std::getenv("PELLOWMAR_DEMO_CONTENT");
        if (made && fs::exists(fs::path(made) / "site/v1/manifest.json")) {
            version = fs::path(made) / "version";
            site = fs::path(made) / "site";
            manifest = ContentManifest::fromJson(parseJson(readFile(version / ".manifest.json")));
        } else {
            version = dir / "version";
            site = dir / "site";
            manifest = demo::generateDemoContent(version);
            demo::publishDemoContent(version, site);
        }
    }

    // The function-local static loads the cast on the first call only. Every later call returns
    // that same LoadedCast, on whichever DemoVersion it is called.
    const LoadedCast& loaded() const
    {
        static const LoadedCast cast = loadCast(version);
        return cast;
    }
};

// A QGuiApplication is created before the version is built, and only if none exists yet. argc and
// argv are static because Qt requires them to stay valid while the application lives. The
// DemoVersion is also static, so generation or loading happens at most once per program.
const DemoVersion& demoVersion()
{
    static int argc = 1;
    static char name[] = "tools-tests";
    static char* argv[] = {name, nullptr};
    // Scene tiles draw their slot number with a font.
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)app;
    static const DemoVersion version;
    return version;
}

// Performer::builtIn in its own order. Tests compare loaded, playable and published ids against
// this list element by element, so order matters as well as membership.
std::vector<std::string> rosterIDs()
{
    std::vector<std::string> ids;
    for (const Performer& performer : Performer::builtIn())
        ids.push_back(performer.id);
    return ids;
}

template <class T>
std::vector<std::string> idsOf(const T& performers)
{
    std::vector<std::string> ids;
    for (const auto& performer : performers)
        ids.push_back(performer.id);
    return ids;
}

TEST(DemoContent, catalogLoadsAndEveryPerformerIsPlayable)
{
    const DemoVersion& demo = demoVersion();
    // Loading this catalog is also what installs the version's own text rows, which later tests
    // rely on.
    const ContentCatalog catalog = loadContentCatalog(demo.version / "catalog.json", true);
    // The generated catalog must hold 108 scenes across all performers.
    EXPECT_EQ(catalog.allScenes().size(), 108u);
    EXPECT_EQ(idsOf(playablePerformers(demo.version)), rosterIDs());
    EXPECT_TRUE(performersAwaitingUpdate(demo.version).empty());
    const std::optional<ContentManifest> manifest = versionManifest(demo.version);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(*manifest, demo.manifest);
    // The recorded manifest must equal both the one made at generation and the one rebuilt from
    // the folder's current files.
    EXPECT_EQ(*manifest, demo::manifestOfFolder(demo.version));
    // Every supported performer's portrait is there, so the picker needs no
    // sprite sheet to show them.
    EXPECT_EQ(requiredFiles(catalog, manifest->files).size(), rosterIDs().size());
}

TEST(DemoContent, theCastHoldsEveryPerformerWithSpritesItsRuntimeAccepts)
{
    const DemoVersion& demo = demoVersion();
    std::vector<std::string> ids;
    for (const auto& [performer, hero] : demo.loaded().cast) {
        ids.push_back(performer.id);
        ASSERT_TRUE(hero) << performer.id;
        const std::optional<PerformerRuntime> runtime = performerDirectoryRuntime(performer.id);
        ASSERT_TRUE(runtime) << performer.id;
        EXPECT_TRUE(runtime->supportsSprite(*hero)) << performer.id;
        EXPECT_TRUE(runtime->supportsCatalog(*demo.loaded().catalog)) << performer.id;
        // The portrait frame the picker draws exists.
        const SpriteClip* portrait = hero->clip(performer.portrait.clip);
        ASSERT_TRUE(portrait) << performer.id;
        // frameCount is widened to a signed 64-bit value for comparison with the portrait's frame
        // index. The index must be strictly less, so frame 3 needs a clip of at least 4 frames.
        EXPECT_GT(static_cast<std::int64_t>(portrait->frameCount()), performer.portrait.frame) << performer.id;
    }
    // This also requires the cast to keep roster order.
    EXPECT_EQ(ids, rosterIDs());
}

// One round of each performer on the default stage of its story's grid (the
// free performer on 3 x 3): the story in its own order, a puzzle solved (its
// swap pair exchanged) so that the whole route is played.
class DemoRound : public ::testing::TestWithParam<std::string> {};

TEST_P(DemoRound, buildsAndSamplesAMovingRound)
{
    // Only the parameter's performer is loaded, so the cast must hold exactly one entry.
    const LoadedCast loaded = loadCast(demoVersion().version, std::set<std::string> {GetParam()});
    ASSERT_EQ(loaded.cast.size(), 1u);
    const auto& [performer, hero] = loaded.cast.front();
    DesktopComposition composition;
    composition.performer = performer.id;
    // A performer with a story uses its grid and scene order. One without uses a 3 x 3 grid and
    // its own scene list.
    composition.grid = performer.story ? performer.story->grid : GridSize {3, 3};
    composition.scenes = performer.story ? performer.story->scenes : performer.sceneIDs;
    // Each pair holds two indices into the scene list. Swapping them solves the puzzle: pair {2,
    // 5} exchanges the third and sixth scenes.
    if (performer.story)
        for (const std::vector<std::int64_t>& pair : performer.story->pairs)
            std::swap(composition.scenes[static_cast<std::size_t>(pair[0])],
                composition.scenes[static_cast<std::size_t>(pair[1])]);
    const StageGeometry geometry = defaultStageGeometry(composition.grid);
    const PerformerRuntime runtime = *performerDirectoryRuntime(performer.id);
    EXPECT_NO_THROW(runtime.validateGeometry(geometry));
    // The timeline asks the performer's runtime for the choreography through this callback. The
    // resulting plan must have entries and last more than five seconds.
    const RoundPlan plan = StageTimeline::shared().plan(composition, geometry, geometry.characterSize(), hero,
        [&runtime](const DesktopComposition& c, const std::shared_ptr<const SpriteHero>& h) {
            return runtime.makeChoreography(c, h);
        });
    ASSERT_FALSE(plan.entries.empty());
    EXPECT_GT(plan.duration, 5.0);

    // The bounds start at opposite infinities so the first visible frame sets all four.
    double left = INFINITY, right = -INFINITY, low = INFINITY, high = -INFINITY;
    std::set<std::pair<std::string, int>> pictures;
    // Samples 24 times a second from 0 through the plan's duration. An explicit frame index is
    // used when present; otherwise the index comes from the clip time. Every index must fall
    // inside its clip.
    for (double t = 0; t <= plan.duration; t += 1.0 / 24) {
        const HeroFrame frame = plan.frame(t).frame;
        ASSERT_TRUE(std::isfinite(frame.position.x) && std::isfinite(frame.position.y)) << t;
        const SpriteClip* clip = hero->clip(frame.clip);
        ASSERT_TRUE(clip) << frame.clip << " at " << t;
        const int index = frame.frame.value_or(static_cast<int>(clip->frameIndex(frame.clipTime)));
        ASSERT_LT(static_cast<std::size_t>(index), clip->frameCount()) << frame.clip << " at " << t;
        for (const SupportingActor& actor : frame.supportingActors)
            EXPECT_TRUE(hero->clip(actor.clip)) << actor.clip;
        // Only frames with some opacity count toward the range travelled and the distinct poses.
        if (frame.opacity > 0) {
            left = std::min(left, frame.position.x);
            right = std::max(right, frame.position.x);
            low = std::min(low, frame.position.y);
            high = std::max(high, frame.position.y);
            pictures.insert({frame.clip, index});
        }
    }
    // The performer travels across its stage, up and down too, in many poses.
    const double side = geometry.characterSize() / 0.58;
    EXPECT_GT(right - left, side) << performer.id;
    EXPECT_GT(high - low, 0.25 * side) << performer.id;
    // More than 20 distinct clip and frame pairs must appear while the performer is visible.
    EXPECT_GT(pictures.size(), 20u) << performer.id;
}

// Each '-' in an id becomes '_', because gtest accepts only letters, digits and underscores in
// parameter names; "a-b" runs as "a_b".
INSTANTIATE_TEST_SUITE_P(Roster, DemoRound, ::testing::ValuesIn(rosterIDs()),
    [](const ::testing::TestParamInfo<std::string>& info) {
        std::string name;
        for (char c : info.param)
            name += c == '-' ? '_' : c;
        return name;
    });

// Each scene's tile, read against the widget container colour, gives a signature. Every pair of
// scenes within one performer must score below signatureThreshold. Scenes of different performers
// are never compared.
TEST(DemoContent, theScenesOfAPerformerAreToldApartByTheirTiles)
{
    const DemoVersion& demo = demoVersion();
    const SceneAssets assets(demo.loaded().catalog, demo.version);
    for (const Performer& performer : Performer::builtIn()) {
        std::vector<TileSignature> signatures;
        for (std::int64_t scene : performer.sceneIDs)
            signatures.push_back(tileSignature(sceneTile(assets, scene, 0), widgetContainerColor()));
        for (std::size_t a = 0; a < signatures.size(); ++a)
            for (std::size_t b = a + 1; b < signatures.size(); ++b)
                EXPECT_LT(signatureSimilarity(signatures[a], signatures[b]), signatureThreshold)
                    << performer.id << " scenes " << performer.sceneIDs[a] << " and " << performer.sceneIDs[b];
    }
}

TEST(DemoContent, theScenesOfAPerformerHaveNamesOfTheirOwnInEveryLanguage)
{
    const DemoVersion& demo = demoVersion();
    // Loading installs the version's performer directory, whose own rows
    // translate the scene names.
    const ContentCatalog catalog = loadContentCatalog(demo.version / "catalog.json", true);
    std::map<std::int64_t, WorldScene> scenes;
    for (const WorldScene& scene : catalog.allScenes())
        scenes.emplace(scene.id, scene);
    for (const Performer& performer : Performer::builtIn()) {
        for (UILanguage language : UILanguage::allCases()) {
            std::set<std::string> names;
            for (std::int64_t id : performer.sceneIDs) {
                const auto found = scenes.find(id);
                ASSERT_NE(found, scenes.end()) << id;
                const WorldScene* scene = &found->second;
                const std::string shown = Copy::text(scene->name, language);
                EXPECT_NE(shown, Copy::text(performer.name, language)) << performer.id;
                // Traditional Chinese may write a name as the source does, but
                // it has a row of its own, as every other language.
                const auto missing = Copy::missingKeys();
                // A missing row may be recorded under the bare scene name or under the language's
                // raw value, a colon and the name, so both forms are checked.
                EXPECT_FALSE(missing.contains(scene->name) || missing.contains(std::string(language.rawValue()) + ":" + scene->name))
                    << language.rawValue() << " lacks " << scene->name;
                // Only Chinese and Traditional Chinese may show the source name itself as the
                // translation.
                if (language != UILanguage::zh && language != UILanguage::zhHant) {
                    EXPECT_NE(shown, scene->name) << language.rawValue() << " lacks " << scene->name;
                }
                names.insert(shown);
            }
            // The set drops duplicates, so equal sizes mean no two scenes of a performer share a
            // shown name in that language.
            EXPECT_EQ(names.size(), performer.sceneIDs.size()) << performer.id << " in " << language.rawValue();
        }
    }
}

TEST(DemoPublication, objectsAreTheManifestsFilesUnderTheirDigests)
{
    const DemoVersion& demo = demoVersion();
    const ContentManifest served = ContentManifest::fromJson(parseJson(readFile(demo.site / "v1/manifest.json")));
    EXPECT_EQ(served, demo.manifest);
    EXPECT_TRUE(served.isValid());
    std::set<std::string> digests;
    // Each file is stored under its SHA-256 hex digest. Its bytes must hash back to that name and
    // match the size the manifest records.
    for (const ContentManifest::File& file : served.files) {
        const std::string bytes = readFile(demo.site / "v1/objects" / file.sha256);
        EXPECT_EQ(sha256Hex(bytes), file.sha256) << file.path;
        EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), file.size) << file.path;
        digests.insert(file.sha256);
    }
    std::size_t objects = 0;
    // Walking the objects folder the other way means any stray object, one not named by a manifest
    // digest, fails the test.
    for (const auto& entry : fs::directory_iterator(demo.site / "v1/objects")) {
        EXPECT_TRUE(digests.contains(entry.path().filename().string())) << entry.path();
        ++objects;
    }
    EXPECT_EQ(objects, digests.size());
}

TEST(DemoPublication, thePreviewDataNamesAPortraitOfEveryPerformer)
{
    // Read as the performer picker reads it: the text after the marker, trimmed,
    // ends with ";" and is one JSON object.
    const DemoVersion& demo = demoVersion();
    const std::string script = readFile(demo.site / "assets/data.js");
    const std::string marker = "window.PELLOWMAR = ";
    const std::size_t at = script.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::string rest = script.substr(at + marker.size());
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.back())))
        rest.pop_back();
    // Trailing whitespace is stripped first, so the last remaining character must be the
    // semicolon. Removing it leaves text that must parse as one JSON object.
    ASSERT_EQ(rest.back(), ';');
    rest.pop_back();
    const Json index = parseJson(rest);
    std::vector<std::string> ids;
    for (const Json& entry : index.at("performers")) {
        ids.push_back(entry.at("id").get<std::string>());
        const std::string portrait = entry.at("portrait").get<std::string>();
        EXPECT_EQ(portrait, "/assets/performers/" + ids.back() + ".png");
        // Portrait paths start with "/"; dropping it turns the path into one under the site
        // folder.
        EXPECT_TRUE(fs::is_regular_file(demo.site / portrait.substr(1))) << portrait;
    }
    EXPECT_EQ(ids, rosterIDs());
}

TEST(DemoPublication, publishingAgainKeepsTheLayoutAndRefusesAFileThatChanged)
{
    const DemoVersion& demo = demoVersion();
    test::TempDir copy, site;
    fs::copy(demo.version, copy.path(), fs::copy_options::recursive);
    // Publishing the same copy twice into one site must not throw. It must leave data.js unchanged
    // and produce the same manifest as the shared site.
    demo::publishDemoContent(copy.path(), site.path());
    const std::string data = readFile(site / "assets/data.js");
    EXPECT_NO_THROW(demo::publishDemoContent(copy.path(), site.path()));
    EXPECT_EQ(readFile(site / "assets/data.js"), data);
    EXPECT_EQ(readFile(site / "v1/manifest.json"), readFile(demo.site / "v1/manifest.json"));

    // Rewriting catalog.json makes the copy disagree with what it was published from. Publishing
    // to a fresh site must then throw and write no manifest there.
    writeFileAtomically(copy / "catalog.json", "{\"scenes\":[]}");
    test::TempDir other;
    EXPECT_THROW(demo::publishDemoContent(copy.path(), other.path()), std::runtime_error);
    EXPECT_FALSE(fs::exists(other / "v1/manifest.json"));
}

TEST(DemoContent, oneSeedGivesTheSameBytesAndAnotherSeedOtherScenes)
{
    const demo::SceneDesign design = demo::sceneDesigns(Performer::builtIn().front()).front();
    const auto picture = [&](std::uint64_t seed) {
        // Paints the first design of the first built-in performer at a given seed. The same seed
        // must give identical PNG bytes, and a different seed different bytes.
        return demo::pngBytes(demo::paintScene(design, seed, demo::scenePictureSide));
    };
    EXPECT_EQ(picture(7), picture(7));
    EXPECT_NE(picture(7), picture(8));

    // The fourth built-in performer is built twice into separate folders, and the four files
    // written must match byte for byte.
    const Performer& aying = Performer::builtIn()[3];
    test::TempDir a, b;
    for (const fs::path& folder : {a.path(), b.path()}) {
        demo::SpriteFolderBuilder sprites(demo::spriteCellSide);
        demo::buildSprites(aying, sprites);
        sprites.write(folder);
    }
    for (const char* file : {"manifest.json", "registration.json", "sprite-sheet-alpha.png", "patches.json"})
        EXPECT_EQ(readFile(a / file), readFile(b / file)) << file;
}

TEST(DemoContent, generatingIntoAFolderThatHoldsSomethingIsRefused)
{
    test::TempDir dir;
    dir.write("keep.txt", "mine");
    // Generation into a non-empty folder throws invalid_argument and leaves the existing file
    // untouched.
    EXPECT_THROW(demo::generateDemoContent(dir.path()), std::invalid_argument);
    EXPECT_EQ(readFile(dir / "keep.txt"), "mine");
}

} // namespace
} // namespace pellowmar
