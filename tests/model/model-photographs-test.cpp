// A content version whose scene pictures are sound photographs as cameras
// and editors write them (tests/content/photographs.h: progressive in full
// colour up to the budget, 4:2:2, baseline with EXIF, XMP and a colour
// profile, a panorama) is downloaded and passes the install check of a
// content service on this machine, and a model started on it locates the
// scripted desk's widgets, plays, and shows each photograph as its scene's
// background. The waits are set from how long reading the photographs takes
// here and now, so that a loaded machine fails none of them.
#include "tests/model/locate-desk.h"

#include "content-store/content-library.h"
#include "content-store/content-remote.h"
#include "model/model-state.h"
#include "stage/scene-assets.h"
#include "stage/stage-player.h"
#include "tests/content/photographs.h"
#include "tests/content/picture-comparison.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/hang-bound.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(SoundPhotographs, AVersionOfThemInstallsAndPlays)
{
    test::LocateDesk desk;
    test::ModelFixture& fixture = desk.fixture;
    // Alpha's scenes, in order, each a photograph.
    const std::vector<test::NamedPhotograph>& photographs = test::soundPhotographs();
    std::vector<const WorldScene*> scenes;
    for (const WorldScene& scene : fixture.content.scenes) {
        if (scene.performer == "alpha" && scenes.size() < photographs.size())
            scenes.push_back(&scene);
    }
    ASSERT_EQ(scenes.size(), photographs.size()) << "a scene of alpha for each photograph";
    std::vector<std::filesystem::path> files;
    for (std::size_t i = 0; i < scenes.size(); ++i)
        files.push_back(fixture.content.dir.write("Design/" + scenes[i]->file, test::soundPhotograph(photographs[i])));
    // Each photograph read as a scene's background, here: every wait below is
    // for work on them that costs about as much (the install check hashes
    // them and walks their markers; the locating and the views decode each
    // once), done on workers, which a loaded machine stretches as it does
    // this.
    const std::chrono::steady_clock::duration reading = test::timeOf([&] {
        for (const std::filesystem::path& file : files)
            SceneAssets::thumbnail(file);
    });
    const std::chrono::milliseconds deadline = test::hangBound(reading);
    const std::string paced = "within " + std::to_string(deadline.count()) + " ms (reading the photographs took "
        + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(reading).count()) + " ms)";

    test::TempDir published;
    test::FakeContentService service(published.path());
    test::publishContentVersion(published.path(), fixture.content.path(), "0123abcd");
    ContentLibrary library(fixture.store, ContentRemote(service.endpoint(), test::testContentKey()));
    ASSERT_EQ(test::runTask(library.sync("alpha", false, {}, {}), deadline), "0123abcd")
        << "the install check took them " << paced;
    const std::optional<ContentLibrary::LiveContent> live = library.launchHousekeeping();
    ASSERT_TRUE(live);

    ModelStart inputs = desk.inputs();
    inputs.contentFolder = live->folder;
    const std::unique_ptr<PellowmarModel> model = PellowmarModel::start(std::move(inputs));
    ASSERT_TRUE(model);
    desk.drawWidgets();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model, deadline)) << paced;
    EXPECT_TRUE(model->state().located);
    EXPECT_TRUE(model->desktop().isPlaying());

    // Each background as the views ask for it, decoded on the content
    // workers (or kept already from the locating).
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        SCOPED_TRACE(photographs[i].name);
        const test::PhotographShape& shape = photographs[i].shape;
        const QSize shown = test::thumbnailSize(std::uint32_t(shape.width), std::uint32_t(shape.height), 768);
        EXPECT_TRUE(test::runUntil([&] { return model->sceneBackground(scenes[i]->id).size() == shown; }, deadline))
            << paced;
    }
}

} // namespace
} // namespace pellowmar
