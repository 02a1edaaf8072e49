// The performer picker's lists, counts and empty title.
#include "ui/logic/performer-picker-lists.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Builds a Performer with only its id, category and name set; everything else keeps its default.
Performer performer(std::string id, PerformerCategory category, std::string name)
{
    Performer p;
    p.id = std::move(id);
    p.category = category;
    p.name = std::move(name);
    return p;
}

using C = PerformerCategory;
using Ids = std::vector<std::string>;

// The directory's order: by its own order numbers, then id.
const std::vector<Performer> directory = {performer("mira", C::freePerformance, "米拉"),
    performer("shiyue", C::continuousStory, "拾月"), performer("aying", C::storyShuffle, "阿萤"),
    performer("skate-runup", C::storyShuffle, "滑板少女"), performer("retired", C::freePerformance, "旧角色")};

// Keeps the ids in order, so the expectations below check the order as well as which performers
// are listed.
Ids idsOf(const std::vector<Performer>& performers)
{
    Ids ids;
    for (const Performer& p : performers)
        ids.push_back(p.id);
    return ids;
}

TEST(PickerLists, PlayableAndAwaitingInTheDirectorysOrder)
{
    // The playable list comes in another order; the directory's holds.
    const Ids playable {"aying", "mira"};
    const Ids awaiting {"shiyue"};
    // Playable and awaiting ids are merged in the directory's order (mira, shiyue, aying);
    // skate-runup and retired are in neither list, so they are left out.
    EXPECT_EQ(idsOf(pickerPerformers(directory, playable, awaiting, std::nullopt)), (Ids {"mira", "shiyue", "aying"}));
    // With a category, only the ones in it remain: aying is the single storyShuffle one listed,
    // and shiyue the single continuousStory one.
    EXPECT_EQ(idsOf(pickerPerformers(directory, playable, awaiting, C::storyShuffle)), (Ids {"aying"}));
    EXPECT_EQ(idsOf(pickerPerformers(directory, playable, awaiting, C::continuousStory)), (Ids {"shiyue"}));
    EXPECT_TRUE(pickerPerformers(directory, {}, {}, std::nullopt).empty());
}

TEST(PickerLists, SearchNarrowsInOrder)
{
    const auto listed = pickerPerformers(directory, {"mira", "shiyue", "aying", "skate-runup"}, {}, std::nullopt);
    EXPECT_EQ(idsOf(matchingPerformers(listed, "   ")), idsOf(listed));
    EXPECT_EQ(idsOf(matchingPerformers(listed, "阿萤")), (Ids {"aying"}));
    // No name holds these letters, so the match is on part of the id "skate-runup", with case
    // ignored.
    EXPECT_EQ(idsOf(matchingPerformers(listed, "Skate-RUN")), (Ids {"skate-runup"}));
    EXPECT_TRUE(matchingPerformers(listed, "nobody").empty());
}

TEST(PickerLists, ChipCountsAreOfPlayablePerformers)
{
    // These are mira, aying and skate-runup, two of them storyShuffle; shiyue is not among them,
    // so continuousStory counts 0.
    const std::vector<Performer> playable = {directory[0], directory[2], directory[3]};
    EXPECT_EQ(categoryCount(playable, std::nullopt), 3);
    EXPECT_EQ(categoryCount(playable, C::storyShuffle), 2);
    EXPECT_EQ(categoryCount(playable, C::continuousStory), 0);
}

TEST(PickerLists, EmptyTitleByTheTrimmedSearch)
{
    EXPECT_EQ(emptyPickerTitle(""), "暂无此类出演");
    // Space, newline and the ideographic space U+3000 all trim away, so the search counts as
    // empty.
    EXPECT_EQ(emptyPickerTitle(" \n\u3000"), "暂无此类出演");
    EXPECT_EQ(emptyPickerTitle(" x "), "没有匹配的出演");
}

} // namespace
} // namespace pellowmar
