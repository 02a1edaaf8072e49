// Whether the live content version can serve a launch, over store folders that
// a real first download made: the launch performer, the folder's own files, a
// desktop kept across an upgrade and the published desktop; and the performer
// it can serve a launch with when the saved one's files cannot be completed.
#include "base/file.h"
#include "base/json.h"
#include "content-store/launch-content-check.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/version-index.h"
#include "tests/content-store/content-service-fixture.h"
#include "tests/content-store/content-version-fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

const std::string version = "0123abcd";

class LaunchContent : public test::ContentServiceFixture {
public:
    // A first download of "alpha", "beta" and "gamma" (scenes 1, 2 and 3)
    // with the complete files of `synced` only.
    fs::path download(const std::string& synced)
    {
        publish(test::versionFiles({.performers = {"alpha", "beta", "gamma"}}), version);
        EXPECT_EQ(test::runTask(library.sync(synced, false, {}, {})), version);
        return library.storeFolder() / version;
    }

    const SharedStore& store() const { return library.store(); }

    // Drops `path` from both manifests of the folder, as if the version never
    // listed it.
    static void unlist(const fs::path& folder, const std::string& path)
    {
        for (const char* name : {".remote-manifest.json", ".manifest.json"}) {
            ContentManifest manifest = ContentManifest::fromJson(parseJson(readFile(folder / name)));
            std::erase_if(manifest.files, [&path](const ContentManifest::File& file) { return file.path == path; });
            writeFileAtomically(folder / name, dumpJson(manifest.toJson()));
        }
    }
};

struct LaunchCase {
    const char* name;
    std::string synced;
    std::optional<std::string> saved;
    std::function<void(LaunchContent&, const fs::path&)> arrange;
    bool usable = true;
    // The performer the launch falls back to should the first download of
    // what it lacks be refused: a complete one, whatever the published
    // desktop or a desktop kept across an upgrade asks for.
    std::optional<std::string> fallback;
};

void PrintTo(const LaunchCase& c, std::ostream* out)
{
    *out << c.name;
}

class LaunchContentCheck : public LaunchContent, public testing::TestWithParam<LaunchCase> { };

TEST_P(LaunchContentCheck, AnswersWhetherTheLiveVersionServesTheLaunch)
{
    const fs::path folder = download(GetParam().synced);
    if (GetParam().arrange)
        GetParam().arrange(*this, folder);
    EXPECT_EQ(validateLaunchContent(library, folder, GetParam().saved), GetParam().usable);
    EXPECT_EQ(launchFallback(library, VersionIndex::read(folder)), GetParam().fallback);
}

INSTANTIATE_TEST_SUITE_P(Cases, LaunchContentCheck,
    testing::Values(LaunchCase {"theSavedPerformerComplete", "alpha", "alpha", {}, true, "alpha"},
        LaunchCase {"theSavedPerformerIncomplete", "alpha", "beta", {}, false, "alpha"},
        // Its scene picture went: the folder is still complete, the
        // performer is not, and no other is.
        LaunchCase {"theSavedPerformerIncompleteAndNoOtherComplete", "alpha", "alpha",
            [](LaunchContent&, const fs::path& folder) { fs::remove(folder / "Design" / "alpha-scene.png"); }, false,
            std::nullopt},
        // Without a shown grid, the first of the complete ones.
        LaunchCase {"theFallbackIsTheFirstCompletePerformer", "beta", "alpha", {}, false, "beta"},
        LaunchCase {"noSavedPerformerTakesTheOneForTheShownGrid", "alpha", std::nullopt, {}, true, "alpha"},
        // Without a shown grid that is the first playable performer, "alpha".
        LaunchCase {"anUnplayableSavedPerformerTakesTheOneForTheShownGrid", "beta", "gone", {}, false, "beta"},
        LaunchCase {"noPlayablePerformer", "alpha", "alpha",
            [](LaunchContent&, const fs::path& folder) {
                fs::remove(folder / ".remote-manifest.json");
                fs::remove(folder / ".manifest.json");
            },
            false, std::nullopt},
        LaunchCase {"aRequiredFileMissing", "alpha", "alpha",
            [](LaunchContent&, const fs::path& folder) { fs::remove(folder / "beta-sprite" / "portrait.png"); },
            false, std::nullopt},
        LaunchCase {"aDesktopKeptAcrossAnUpgradeWhosePerformerIsIncomplete", "beta", "beta",
            [](LaunchContent& fixture, const fs::path&) { test::keepDesktopAcrossUpgrade(fixture.store()); }, false,
            "beta"},
        LaunchCase {"aDesktopKeptAcrossAnUpgradeWhosePerformerIsComplete", "alpha", "alpha",
            [](LaunchContent& fixture, const fs::path&) { test::keepDesktopAcrossUpgrade(fixture.store()); }, true,
            "alpha"},
        LaunchCase {"thePublishedPerformerIncomplete", "alpha", "alpha",
            [](LaunchContent& fixture, const fs::path&) { test::publishDesktop(fixture.store(), "beta", 2); }, false,
            "alpha"},
        // The published desktop's performer is the only complete one.
        LaunchCase {"thePublishedPerformerIsTheOnlyCompleteOne", "beta", "alpha",
            [](LaunchContent& fixture, const fs::path&) { test::publishDesktop(fixture.store(), "beta", 2); }, false,
            "beta"},
        LaunchCase {"thePublishedPerformerNotPlayableInThisVersion", "alpha", "alpha",
            [](LaunchContent& fixture, const fs::path& folder) {
                test::publishDesktop(fixture.store(), "gamma", 3);
                LaunchContent::unlist(folder, "gamma-sprite/sprite-sheet-alpha.png");
            },
            true, "alpha"},
        LaunchCase {"anUnreadableJournalCountsAsAbsent", "beta", "beta",
            [](LaunchContent& fixture, const fs::path&) {
                const fs::path journal = fixture.store().upgradeJournalURL();
                fixture.container.write(fs::relative(journal, fixture.container.path()), "not json");
            },
            true, "beta"}),
    [](const testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
