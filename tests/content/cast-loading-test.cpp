/*
 * Tests loadCast on a folder built by CastVersion, where several performers are broken in
 * different ways. Only fully loadable performers enter the cast, and an id set narrows it further.
 * A cast that ends up empty is reported as invalid content, while a catalog parse error escapes as
 * JsonError. Loading a cast also installs the version's performer directory as a side effect.
 */
#include "stage/cast-loading.h"

#include "base/json.h"
#include "content-catalog-loading-fixtures.h"
#include "content-fixtures.h"
#include "content/performer-directory.h"
#include "content/product-error.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// alpha and epsilon load; beta's second picture is missing on disk, gamma has
// no sprite folder, delta's sprites carry no performance document, and zeta
// names a scene the catalog lacks.
struct CastVersion {
    test::VersionFolder version;

    CastVersion()
    {
        const char* owners[] = {"alpha", "alpha", "beta", "beta", "gamma", "delta", "epsilon", "zeta"};
        // Scenes 1 to 8 go to owners by position, so alpha owns 1 and 2 and beta owns 3 and 4.
        // Zeta's listing also names scene 99, which no catalog scene has.
        for (std::int64_t id = 1; id <= 8; ++id)
            version.scenes.push_back(test::makeScene(id, owners[id - 1], "s" + std::to_string(id)));
        version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1, 2}),
            test::documentListing("beta", 1, {3, 4}), test::documentListing("gamma", 2, {5}),
            test::documentListing("delta", 3, {6}), test::documentListing("epsilon", 4, {7}),
            test::documentListing("zeta", 5, {8, 99})};
        version.writeIndex();
        // Scene 4, beta's second, is the only scene left without a picture.
        version.writePictures({1, 2, 3, 5, 6, 7, 8});
        for (const char* id : {"alpha", "beta", "epsilon", "zeta"})
            version.writeSprite(std::string(id) + "-sprite", id);
        // false leaves delta's sprite folder without performance.json; gamma gets no sprite folder
        // at all.
        version.writeSprite("delta-sprite", "delta", false);
    }
};

// Collects ids in cast order and fails the test for any entry whose hero is empty.
std::vector<std::string> idsOf(const Cast& cast)
{
    std::vector<std::string> ids;
    for (const auto& [performer, hero] : cast) {
        EXPECT_TRUE(hero) << performer.id;
        ids.push_back(performer.id);
    }
    return ids;
}

TEST(CastLoading, loadsThePerformersThatFitAndLeavesOutBrokenOnes)
{
    CastVersion folder;
    const LoadedCast loaded = loadCast(folder.version.path());
    EXPECT_EQ(idsOf(loaded.cast), (std::vector<std::string> {"alpha", "epsilon"}));
    EXPECT_EQ(loaded.catalog->scenes, folder.version.scenes);
    // Loading a cast installs the version's directory.
    EXPECT_TRUE(PerformerDirectory::listing("zeta"));
    ASSERT_FALSE(loaded.cast.empty());
    EXPECT_TRUE(loaded.cast.front().second->document);
}

TEST(CastLoading, theIdSetLimitsTheCastAndAnEmptyCastIsInvalidContent)
{
    CastVersion folder;
    EXPECT_EQ(idsOf(loadCast(folder.version.path(), std::set<std::string> {"epsilon", "beta"}).cast),
        std::vector<std::string> {"epsilon"});
    // An empty id set and a set of only broken performers both leave no cast. Each must throw a
    // ProductError of kind invalidContent; returning normally is a failure.
    for (const std::set<std::string>& ids : {std::set<std::string> {}, std::set<std::string> {"beta", "gamma"}}) {
        try {
            loadCast(folder.version.path(), ids);
            ADD_FAILURE() << "loaded a cast of " << ids.size();
        } catch (const ProductError& error) {
            EXPECT_EQ(error.kind(), ProductError::Kind::invalidContent);
        }
    }
}

TEST(CastLoading, catalogErrorsPassThrough)
{
    CastVersion folder;
    // catalog.json is overwritten after the constructor wrote a valid one, so the parse error
    // comes out as JsonError rather than as a ProductError.
    folder.version.dir.write("catalog.json", "not json");
    EXPECT_THROW(loadCast(folder.version.path()), JsonError);
}

} // namespace
} // namespace pellowmar
