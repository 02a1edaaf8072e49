// The app as its own program, its draft naming a performer whose content the
// service publishes damaged while another performer's content is installed:
// a quit (SIGTERM) while the start downloads the refused performer, while it
// then starts on the installed content, and on the home page it reaches. Each
// time the app ends through its quit path with status 0, the person's draft
// and pending arrangement are as they were, the installed version stays live
// and no download is left half done; and the next start comes up.
#include "base/file.h"
#include "content-store/content-library.h"
#include "content-store/content-remote.h"
#include "content/content-catalog-loading.h"
#include "content/desktop-composition.h"
#include "content/desktop-draft.h"
#include "content/performer-directory.h"
#include "content/scene-identity.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <optional>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct QuitMoment {
    const char* name;
    // Sent once the app's error output holds this.
    const char* said;
    // The start's objects come a trickle at a time, and the signal waits for
    // its download to be under way too.
    bool slowDownload = false;
};
void PrintTo(const QuitMoment& moment, std::ostream* out) { *out << moment.name; }

class QuitWhileStartingAroundARefusedPerformer : public test::AppUser, public testing::TestWithParam<QuitMoment> {
protected:
    void SetUp() override
    {
        PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
        const fs::path demo = test::demoContent("version");
        // The demo content with Inkball's first scene picture declaring
        // 120000 x 120000 pixels: its install check refuses Inkball.
        fs::copy(demo, damaged.path() / "version", fs::copy_options::recursive);
        const ContentCatalog catalog = loadContentCatalog(demo / "catalog.json", false);
        const auto allScenes = catalog.allScenes();
        const auto inkballs = std::find_if(
            allScenes.begin(), allScenes.end(), [](const WorldScene& scene) { return scene.performer == "inkball"; });
        ASSERT_NE(inkballs, allScenes.end());
        writeFile(damaged.path() / "version" / "Design" / inkballs->file, test::zeroPng(120000, 120000));
        test::publishContentVersion(served.path(), damaged.path() / "version", version);
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        service.emplace(served.path(), options);

        // Mira's content is installed, as a first start left it; its
        // directory names the scenes the person's arrangements hold.
        ContentLibrary library(store, ContentRemote(service->endpoint(), options.key));
        ASSERT_EQ(test::runTask(library.sync("mira", false, {}, {})), version);
        loadContentCatalog(library.storeFolder() / version / "catalog.json", true);

        // The person's draft names Inkball, in its story's order, and keeps
        // an arrangement of Mira; Inkball's story waits to be placed.
        const std::optional<Performer> inkball = PerformerDirectory::performer("inkball");
        const std::optional<Performer> mira = PerformerDirectory::performer("mira");
        ASSERT_TRUE(inkball && inkball->story && mira);
        const std::vector<std::int64_t>& story = inkball->story->scenes;
        SavedDesktopDraft::Choice miraChoice {{3, 3}, {}};
        for (int slot = 0; slot < 9; ++slot) {
            const std::int64_t id = mira->sceneIDs.at(std::size_t(slot) % mira->sceneIDs.size());
            miraChoice.bank.push_back(SavedDesktopDraft::Scene {SceneIdentity::identity(id)->key, id});
        }
        store.saveDraft(DesktopDraft {"inkball", inkball->story->grid,
            std::vector<std::optional<std::int64_t>>(story.begin(), story.end()), {{"mira", miraChoice}}, {}});
        store.savePendingComposition(DesktopComposition {"inkball", inkball->story->grid, story});
        draftBytes = readFile(store.draftURL());
        pendingBytes = readFile(store.pendingCompositionURL());

        programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
        useService(*service);
    }

    void useService(const test::FakeContentService& used)
    {
        programs.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(used.endpoint()));
    }

    // Nothing of the person's changed, the installed version is the one live
    // and no download is left behind.
    void expectStoreAsItWas()
    {
        EXPECT_EQ(readFile(store.draftURL()), draftBytes);
        EXPECT_EQ(readFile(store.pendingCompositionURL()), pendingBytes);
        EXPECT_FALSE(fs::exists(store.publishedDesktopURL()));
        const ContentLibrary reader(store);
        EXPECT_EQ(reader.readPointer(ContentLibrary::currentPointerName), version);
        EXPECT_FALSE(reader.readPointer(ContentLibrary::stagedPointerName));
        std::error_code error;
        EXPECT_TRUE(fs::is_empty(reader.stagingParent(), error) || error);
    }

    const SharedStore store {container()};
    test::TempDir served;
    test::TempDir damaged;
    test::FakeContentService::Options options;
    std::optional<test::FakeContentService> service;
    const std::string version = "badc0ffee0ddf00d";
    std::string draftBytes;
    std::string pendingBytes;
};

TEST_P(QuitWhileStartingAroundARefusedPerformer, EndsWithStatusZeroKeepsThePersonsStateAndTheNextStartComesUp)
{
    const QuitMoment& moment = GetParam();
    std::optional<test::FakeContentService> slow;
    if (moment.slowDownload) {
        slow.emplace(served.path(), options);
        slow->inject(test::FakeContentService::Fault::slow(500ms, "v1/objects/", 256).always());
        useService(*slow);
    }
    const auto downloading = [this] {
        std::error_code error;
        return !fs::is_empty(ContentLibrary(store).stagingParent(), error) && !error;
    };
    const auto reached = [&](const QByteArray& said) {
        return said.contains(moment.said) && (!moment.slowDownload || downloading());
    };
    QProcess* app = nullptr;
    const QByteArray said = startUntil(app, reached, 150s);
    ASSERT_TRUE(reached(said)) << said.toStdString();
    ASSERT_EQ(app->state(), QProcess::Running) << said.toStdString();
    expectEndsBySigterm(*app);
    expectStoreAsItWas();

    // The next start downloads Inkball again, is refused again and comes up
    // on Mira's content.
    useService(*service);
    QProcess* next = nullptr;
    const QByteArray again = startUntil(next, [](const QByteArray& said) { return said.contains("first frame"); }, 150s);
    EXPECT_TRUE(again.contains("installed content reading")) << again.toStdString();
    EXPECT_TRUE(again.contains("first frame")) << again.toStdString();
    expectEndsBySigterm(*next);
    expectStoreAsItWas();
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitWhileStartingAroundARefusedPerformer,
    testing::Values(QuitMoment {"sigtermWhileTheRefusedPerformerDownloads", "content checked", true},
        QuitMoment {"sigtermWhileTheStartReadsTheInstalledContent", "installed content reading"},
        QuitMoment {"sigtermOnTheHomePage", "first frame"}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
