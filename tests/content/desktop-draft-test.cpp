/*
 * Tests how a saved desktop draft becomes a working draft against the installed roster. Keyed
 * entries are looked up by key, entries of another performer or with an unknown key are set aside
 * by slot, and the bank is padded to the grid's cell count. The tests also cover the limits that
 * refuse a draft, which performers a saved draft lacks scenes for, and the JSON form with its
 * required fields. Legacy composition files are read leniently, and their grid ranges are checked
 * only when a draft is made from them.
 */
#include "content-fixtures.h"

#include "base/json.h"
#include "content/desktop-composition.h"
#include "content/desktop-draft.h"
#include "content/performer-directory.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

using namespace pellowmar;
using pellowmar::test::makeScene;

namespace {

using Scene = SavedDesktopDraft::Scene;
using Choice = SavedDesktopDraft::Choice;

// The built-in roster with one downloaded scene of mira on top of the legacy ids.
class DraftContent : public ::testing::Test {
protected:
    // Scene 900 is why mira/new-scene reads back with handle 900 in the legacy test and counts as
    // present in the missing-scenes test.
    void SetUp() override { PerformerDirectory::install(version_.path(), {makeScene(900, "mira", "new-scene")}); }

private:
    // A member, so the installed folder lasts as long as the test.
    test::TempDir version_;
};

} // namespace

TEST_F(DraftContent, SavedEntriesResolveForTheSavedPerformerOnly)
{
    SavedDesktopDraft saved;
    saved.performer = "mira";
    saved.choice = {{2, 3},
        {Scene{"mira/ukiyo-wave", 999}, Scene{"aying/boiler-room", 803}, Scene{std::nullopt, 202},
            Scene{"mira/gone", 203}, std::nullopt}};
    saved.choices["aying"] = {{2, 3}, {Scene{std::nullopt, 801}}};

    // Keyed entries resolve by key, so mira/ukiyo-wave gets 201 even though it stored 999. Unkeyed
    // entries keep their handle (202). Another performer's key or an unknown key empties the slot
    // and goes to unavailable under that slot's index. The five entries are padded to six for the
    // 2x3 grid.
    const auto draft = DesktopDraft::fromSaved(saved);
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->performer, "mira");
    EXPECT_EQ(draft->grid, (GridSize{2, 3}));
    const std::vector<std::optional<std::int64_t>> expected{201, std::nullopt, 202, std::nullopt, std::nullopt,
        std::nullopt};
    EXPECT_EQ(draft->bank, expected);
    const std::map<std::int64_t, Scene> unavailable{{1, Scene{"aying/boiler-room", 803}}, {3, Scene{"mira/gone", 203}}};
    EXPECT_EQ(draft->unavailable, unavailable);
    // Stored choices of other performers pass through unchanged.
    EXPECT_EQ(draft->choices, saved.choices);
}

TEST_F(DraftContent, BankLengthFollowsTheGrid)
{
    SavedDesktopDraft saved{"mira", {{1, 2}, {Scene{std::nullopt, 201}, Scene{std::nullopt, 202}, Scene{std::nullopt, 203}}}, {}};
    EXPECT_EQ(DesktopDraft::fromSaved(saved)->bank.size(), 3u); // a longer bank keeps its entries
    saved.choice.grid = {3, 3};
    // Shorter banks are padded with empty slots up to rows times columns, so 3x3 gives nine.
    EXPECT_EQ(DesktopDraft::fromSaved(saved)->bank.size(), 9u);
    saved.choice.bank.clear();
    EXPECT_EQ(DesktopDraft::fromSaved(saved)->bank, std::vector<std::optional<std::int64_t>>(9));
}

TEST_F(DraftContent, DraftsBeyondTheLimitsAreRefused)
{
    // A 2x2 current choice and a 2x3 stored choice pass. Each case below breaks one limit, either
    // in the current choice or in a stored one: ten cells, ten bank entries or zero rows.
    const SavedDesktopDraft good{"mira", {{2, 2}, {}}, {{"aying", {{2, 3}, {}}}}};
    ASSERT_TRUE(DesktopDraft::fromSaved(good));
    const struct {
        SavedDesktopDraft saved;
        const char* why;
    } cases[] = {
        {{"mira", {{2, 2}, std::vector<std::optional<Scene>>(10)}, {}}, "bank of ten"},
        {{"mira", {{0, 2}, {}}, {}}, "no rows"},
        {{"mira", {{2, 5}, {}}, {}}, "ten cells"},
        {{"mira", {{2, 2}, {}}, {{"aying", {{3, 4}, {}}}}}, "stored choice on 3x4"},
        {{"mira", {{2, 2}, {}}, {{"aying", {{2, 3}, std::vector<std::optional<Scene>>(10)}}}}, "stored bank of ten"},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DesktopDraft::fromSaved(c.saved)) << c.why;
}

TEST_F(DraftContent, PerformersMissingScenes)
{
    SavedDesktopDraft saved;
    saved.performer = "mira";
    saved.choice = {{1, 2}, {Scene{"mira/new-scene", 1}, std::nullopt}};
    saved.choices["mira"] = {{1, 1}, {Scene{"mira/gone", 1}}}; // replaced by the current choice
    saved.choices["aying"] = {{1, 1}, {}};                         // empty banks are ignored
    saved.choices["shiyue"] = {{1, 1}, {Scene{std::nullopt, 701}}};
    saved.choices["inkball"] = {{1, 1}, {Scene{std::nullopt, 701}}};
    saved.choices["gone"] = {{1, 1}, {std::nullopt, Scene{"gone/x", 5}}};
    // mira's stored choice is ignored in favour of the current choice, which holds an installed
    // scene. The same unkeyed handle 701 counts as missing for inkball but not for shiyue, so
    // handles are checked against the performer they are stored under. An empty slot next to an
    // unknown key still leaves "gone" missing.
    EXPECT_EQ(saved.performersMissingScenes(), (std::set<std::string>{"inkball", "gone"}));

    saved.choice.bank = {Scene{"aying/windy-bridge", 802}};
    // Once the current choice holds only an aying scene, mira lacks scenes of its own.
    EXPECT_EQ(saved.performersMissingScenes(), (std::set<std::string>{"mira", "inkball", "gone"}));
}

TEST(SavedDesktopDraftJson, RoundTripsWithEmptySlotsAndUnkeyedEntries)
{
    const SavedDesktopDraft saved{"mira", {{1, 3}, {Scene{"mira/ukiyo-wave", 201}, std::nullopt, Scene{std::nullopt, 7}}},
        {{"aying", {{2, 3}, {}}}}};
    // Unkeyed entries omit the key field, and empty slots are written as null.
    const std::string text = dumpJson(saved.toJson());
    EXPECT_EQ(text,
        R"({"performer":"mira","choice":{"grid":{"rows":1,"columns":3},"bank":[{"key":"mira/ukiyo-wave","handle":201},null,{"handle":7}]},"choices":{"aying":{"grid":{"rows":2,"columns":3},"bank":[]}}})");
    EXPECT_EQ(SavedDesktopDraft::fromJson(parseJson(text)), saved);

    // Each text lacks one required field or gives one the wrong type: no performer, no choice, no
    // choices, no grid, an entry without a handle, a string handle, or choices as an array.
    for (const char* broken : {
             R"({"choice":{"grid":{"rows":1,"columns":1},"bank":[]},"choices":{}})",
             R"({"performer":"mira","choices":{}})",
             R"({"performer":"mira","choice":{"grid":{"rows":1,"columns":1},"bank":[]}})",
             R"({"performer":"mira","choice":{"bank":[]},"choices":{}})",
             R"({"performer":"mira","choice":{"grid":{"rows":1,"columns":1},"bank":[{"key":"a"}]},"choices":{}})",
             R"({"performer":"mira","choice":{"grid":{"rows":1,"columns":1},"bank":[{"handle":"7"}]},"choices":{}})",
             R"({"performer":"mira","choice":{"grid":{"rows":1,"columns":1},"bank":[]},"choices":[]})",
         }) {
        EXPECT_THROW(SavedDesktopDraft::fromJson(parseJson(broken)), JsonError) << broken;
    }
}

TEST_F(DraftContent, LegacyCompositionFilesReadLeniently)
{
    // Both the wrapped form with revision and composition and the bare form below are read. Keys
    // are looked up on reading, and an unknown key gets handle 0.
    const auto published = DesktopComposition::legacy(
        R"({"revision":4,"composition":{"performer":"mira","grid":{"rows":1,"columns":3},"sceneKeys":["mira/ukiyo-wave","mira/new-scene","mira/unknown"]}})");
    ASSERT_TRUE(published);
    EXPECT_EQ(published->performer, "mira");
    EXPECT_EQ(published->choice.grid, (GridSize{1, 3}));
    const std::vector<std::optional<Scene>> bank{
        Scene{"mira/ukiyo-wave", 201}, Scene{"mira/new-scene", 900}, Scene{"mira/unknown", 0}};
    EXPECT_EQ(published->choice.bank, bank);
    EXPECT_TRUE(published->choices.empty());
    const auto draft = DesktopDraft::fromSaved(*published);
    ASSERT_TRUE(draft);
    // The unknown key's entry is the only one set aside, under slot 2.
    EXPECT_EQ(draft->unavailable, (std::map<std::int64_t, Scene>{{2, Scene{"mira/unknown", 0}}}));

    const auto pending = DesktopComposition::legacy(
        R"({"performer":"aying","grid":{"rows":7,"columns":0},"sceneKeys":["aying/boiler-room"]})");
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->choice.grid, (GridSize{7, 0})); // ranges are checked when the draft is made
    EXPECT_FALSE(DesktopDraft::fromSaved(*pending));

    // Ten keys are refused even though the grid's range is not checked here. The other texts lack
    // a field, add an unknown one, give a wrong type or a non-integer, or are not a JSON object at
    // all.
    const std::string tenKeys = R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":["a","a","a","a","a","a","a","a","a","a"]})";
    for (const std::string& text : {tenKeys, std::string(R"({"performer":"mira","sceneKeys":[]})"),
             std::string(R"({"performer":7,"grid":{"rows":1,"columns":1},"sceneKeys":[]})"),
             std::string(R"({"performer":"mira","grid":{"rows":1},"sceneKeys":[]})"),
             std::string(R"({"performer":"mira","grid":{"rows":1,"columns":1,"note":"x"},"sceneKeys":[]})"),
             std::string(R"({"performer":"mira","grid":{"rows":1.5,"columns":1},"sceneKeys":[]})"),
             std::string(R"({"performer":"mira","grid":{"rows":1,"columns":1},"sceneKeys":[3]})"),
             std::string(R"({"composition":"x"})"), std::string("[1,2]"), std::string("not json"), std::string("")}) {
        EXPECT_FALSE(DesktopComposition::legacy(text)) << text;
    }
}
