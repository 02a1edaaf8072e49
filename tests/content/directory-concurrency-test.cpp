/*
 * Three reader threads query the performer list, scene identities, one performer and a copy row
 * while an installer thread alternates between two directories. Each check looks at one call's
 * answer, so it counts a half-installed state but not a change between two calls.
 */
#include "content-fixtures.h"

#include "base/json.h"
#include "content/performer-directory.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pellowmar;
using pellowmar::test::makeDirectory;
using pellowmar::test::makeListing;
using pellowmar::test::makeScene;

// Readers on several threads while another thread installs two directories in
// turn: every snapshot a reader takes belongs wholly to one of the two.
TEST(PerformerDirectoryConcurrency, ReadersSeeOneWholeDirectoryAtATime)
{
    struct Version {
        std::string performer;
        std::string english;
        test::TempDir folder;
        std::vector<WorldScene> scenes;
    };
    // Both versions give scene 5 a different key, so any mix of the two shows up in the identity
    // and key checks.
    Version versions[2] = {{"alpha", "Alpha", {}, {makeScene(5, "alpha", "x")}},
        {"beta", "Beta", {}, {makeScene(5, "beta", "y")}}};
    for (Version& version : versions) {
        Json directory = makeDirectory({makeListing(version.performer)});
        directory["copy"] = Json{{"名字", Json{{"en", version.english}}}};
        version.folder.write("performer-directory.json", dumpJson(directory));
    }
    // Installed before the threads start, so readers never see the roster from before the test.
    PerformerDirectory::install(versions[0].folder.path(), versions[0].scenes);

    std::atomic<bool> done{false};
    std::thread installer([&] {
        for (int round = 0; round < 200; ++round)
            PerformerDirectory::install(versions[round % 2].folder.path(), versions[round % 2].scenes);
        // Set only after all rounds, and readers loop until then, so reads overlap every install.
        done = true;
    });

    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                const auto performers = PerformerDirectory::performers();
                if (performers->size() != 1 || (performers->front().id != "alpha" && performers->front().id != "beta"))
                    ++torn;
                const auto keys = SceneIdentity::idsByKey();
                // Exactly one of the two keys must be present: both or neither counts as torn.
                if (keys.contains("alpha/x") == keys.contains("beta/y"))
                    ++torn;
                const auto identity = SceneIdentity::identity(5);
                // The key must begin with its own performer's name and a slash, so an identity
                // stitched from both versions fails.
                if (!identity || identity->key.rfind(identity->performer + "/", 0) != 0)
                    ++torn;
                const std::string english = Copy::text("名字", UILanguage::en);
                if (english != "Alpha" && english != "Beta")
                    ++torn;
                const auto alpha = PerformerDirectory::performer("alpha");
                // alpha is absent while beta is installed. When found, it must be whole, with the
                // three scene ids this check expects.
                if (alpha && (alpha->id != "alpha" || alpha->sceneIDs.size() != 3))
                    ++torn;
            }
        });
    }
    installer.join();
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Round 199 is the last, and 199 % 2 is 1, so beta stays installed.
    EXPECT_EQ(PerformerDirectory::performers()->front().id, "beta");
}
