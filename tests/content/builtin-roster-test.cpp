/*
 * Pins down the built-in performer roster from Performer::builtIn() and the legacy scene identity
 * table that maps each numeric scene id to a key. A local helper looks performers up by id. The
 * tests check the order of ids, per-performer counts and flags, and how each story relates to its
 * grid and scenes. They also check particular rows that other code depends on, and that the legacy
 * table covers exactly the roster's 108 scenes with distinct keys prefixed by the performer id.
 */
#include "content/performer.h"
#include "content/scene-identity.h"

#include <gtest/gtest.h>

#include <set>

using namespace pellowmar;

namespace {

// Linear search over the roster; an unknown id throws std::out_of_range, so a mistyped id in a
// test table ends that test with an exception instead of comparing against some other performer.
const Performer& builtIn(const std::string& id)
{
    for (const Performer& performer : Performer::builtIn()) {
        if (performer.id == id)
            return performer;
    }
    throw std::out_of_range(id);
}

} // namespace

// The whole vector is compared, so a reordering, an added performer or a renamed id each fails
// this test.
TEST(BuiltInRoster, ListsThirteenPerformersInOrder)
{
    std::vector<std::string> ids;
    for (const Performer& performer : Performer::builtIn())
        ids.push_back(performer.id);
    EXPECT_EQ(ids,
        (std::vector<std::string>{"mira", "yuzu-hanamaki", "shiyue", "aying", "skate-runup", "orange-mech", "inkball",
            "mint-pinrun", "tamberlo", "apricot-skate", "sand-wander", "hel-rider", "red-bike"}));
}

TEST(BuiltInRoster, EveryPerformerIsConsistent)
{
    // Expected sizes of scene ids, clips and search aliases per performer. The scene counts sum to
    // 108 (ten performers with 9, three with 6), the same total the legacy identity test expects.
    const struct {
        const char* id;
        std::size_t scenes;
        std::size_t clips;
        std::size_t aliases;
    } counts[] = {
        {"mira", 9, 27, 2},
        {"yuzu-hanamaki", 9, 12, 3},
        {"shiyue", 9, 38, 9},
        {"aying", 6, 17, 9},
        {"skate-runup", 6, 13, 4},
        {"orange-mech", 9, 51, 3},
        {"inkball", 9, 9, 3},
        {"mint-pinrun", 6, 8, 4},
        {"tamberlo", 9, 18, 7},
        {"apricot-skate", 9, 14, 3},
        {"sand-wander", 9, 10, 3},
        {"hel-rider", 9, 13, 3},
        {"red-bike", 9, 9, 3},
    };
    for (const auto& c : counts) {
        const Performer& performer = builtIn(c.id);
        EXPECT_EQ(performer.sceneIDs.size(), c.scenes) << c.id;
        EXPECT_EQ(performer.clips.size(), c.clips) << c.id;
        EXPECT_EQ(performer.searchAliases.size(), c.aliases) << c.id;
        EXPECT_FALSE(performer.pixelArt) << c.id;
        EXPECT_FALSE(performer.opening) << c.id;
        EXPECT_FALSE(performer.openingGrid) << c.id;
        EXPECT_FALSE(performer.summary.empty()) << c.id;
        // For a story, the layouts must be exactly its one grid, and the scene count must equal
        // the grid's cells; aying's grid {2, 3} must give a cellCount of 6 for its six scenes. The
        // story scenes and sceneIDs are compared as multisets, so order is ignored but a scene
        // used twice or left out fails.
        if (performer.story) {
            // A story fills its grid with the performer's own scenes, each once.
            EXPECT_EQ(performer.layouts, std::set<GridSize>{performer.story->grid}) << c.id;
            EXPECT_EQ(static_cast<std::int64_t>(performer.story->scenes.size()), performer.story->grid.cellCount()) << c.id;
            EXPECT_EQ(std::multiset<std::int64_t>(performer.story->scenes.begin(), performer.story->scenes.end()),
                std::multiset<std::int64_t>(performer.sceneIDs.begin(), performer.sceneIDs.end()))
                << c.id;
            EXPECT_TRUE(performer.story->pairsAreInside()) << c.id;
        }
        // The portrait's clip must be one of the performer's own clips.
        EXPECT_NE(std::find(performer.clips.begin(), performer.clips.end(), performer.portrait.clip),
            performer.clips.end())
            << c.id;
    }
}

TEST(BuiltInRoster, RowsThatTheRestOfTheSystemReliesOn)
{
    const Performer& mira = builtIn("mira");
    EXPECT_EQ(mira.category, PerformerCategory::freePerformance);
    EXPECT_EQ(mira.layouts.size(), 15u);
    EXPECT_FALSE(mira.story);
    EXPECT_EQ(mira.sceneIDs, (std::vector<std::int64_t>{201, 202, 203, 204, 205, 206, 207, 208, 209}));
    EXPECT_EQ(mira.portrait, (Performer::Portrait{"201_gesture", 0}));
    EXPECT_EQ(mira.sprite, "Mira");

    const Performer& aying = builtIn("aying");
    EXPECT_EQ(aying.category, PerformerCategory::storyShuffle);
    EXPECT_EQ(aying.story, (Story{"rain-lantern", {2, 3}, {801, 803, 802, 806, 805, 804}, {{1, 2}}}));
    const Performer& skate = builtIn("skate-runup");
    EXPECT_EQ(skate.category, PerformerCategory::storyShuffle);
    EXPECT_EQ(skate.story,
        (Story{"skate-runup", {2, 3},
            {380812076933186, 496188097002560, 514352744540414, 540685860704698, 312394629846832, 453725322162021},
            {{1, 2}}}));
    EXPECT_EQ(builtIn("shiyue").story, (Story{"lost-moon", {3, 3}, {701, 702, 703, 708, 709, 704, 707, 706, 705}, {}}));
    EXPECT_EQ(builtIn("mint-pinrun").story->grid, (GridSize{2, 3}));
    EXPECT_EQ(builtIn("yuzu-hanamaki").portrait, (Performer::Portrait{"shop-steps-v1", 186}));
    EXPECT_EQ(builtIn("tamberlo").name, "小橙与团子");

    // Only story-shuffle performers may carry pairs; any other performer with a story must have
    // none. Exactly two performers are story shuffles.
    std::size_t storyShuffles = 0;
    for (const Performer& performer : Performer::builtIn()) {
        if (performer.category == PerformerCategory::storyShuffle) {
            ++storyShuffles;
        } else if (performer.story) {
            EXPECT_TRUE(performer.story->pairs.empty()) << performer.id;
        }
        // has_value() is compared with id != "mira", so mira alone lacks a story, and any other
        // performer without one fails.
        EXPECT_EQ(performer.story.has_value(), performer.id != "mira") << performer.id;
    }
    EXPECT_EQ(storyShuffles, 2u);
}

TEST(BuiltInRoster, LegacySceneIdentitiesCoverEveryScene)
{
    const auto& table = SceneIdentity::legacyIDs();
    std::set<std::string> keys;
    std::size_t scenes = 0;
    for (const Performer& performer : Performer::builtIn()) {
        for (std::int64_t id : performer.sceneIDs) {
            ++scenes;
            // ASSERT stops the test here, because the table.at calls below would throw for an
            // absent id.
            ASSERT_TRUE(table.contains(id)) << id;
            EXPECT_EQ(table.at(id).performer, performer.id);
            // rfind(prefix, 0) == 0 is a starts-with test: the key must begin with "<performer>/".
            EXPECT_EQ(table.at(id).key.rfind(performer.id + "/", 0), 0u) << table.at(id).key;
            keys.insert(table.at(id).key);
        }
    }
    // Equal counts of roster scenes, table entries and distinct keys mean the table holds no ids
    // beyond the roster's and no two scenes share a key.
    EXPECT_EQ(scenes, 108u);
    EXPECT_EQ(table.size(), 108u);
    EXPECT_EQ(keys.size(), 108u);
    EXPECT_EQ(table.at(201).key, "mira/ukiyo-wave");
    EXPECT_EQ(table.at(701).key, "shiyue/moonless-city");
    EXPECT_EQ(table.at(806).key, "aying/grandmas-door");
    EXPECT_EQ(table.at(380812076933186).key, "skate-runup/morning-start");
    EXPECT_EQ(table.at(547494274512887).key, "red-bike/lighthouse-tunnel");

    // legacyKeyPairs yields one (key, id) pair per table entry, each agreeing with the table; an
    // empty table yields no pairs.
    const auto pairs = SceneIdentity::legacyKeyPairs(table);
    ASSERT_EQ(pairs.size(), 108u);
    for (const auto& [key, id] : pairs)
        EXPECT_EQ(table.at(id).key, key);
    EXPECT_TRUE(SceneIdentity::legacyKeyPairs({}).empty());
}
