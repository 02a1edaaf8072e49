// A downloaded performer's install started by the model, over a real content
// library and a content service on this machine: a model that goes away in
// the middle of it stops the install, which leaves the live version as it was;
// a start whose draft names a performer the launch could not download starts
// on one whose files are here and shows the other's failure.
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "content-store/content-error.h"
#include "content-store/content-remote.h"
#include "content/version-index.h"
#include "content/performer-directory.h"
#include "model/model-records.h"
#include "tests/support/fake-content-service.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// Installs through the library, as the app's own hooks do; the rest is not
// asked for here.
class LibraryInstalls final : public ContentHooks {
public:
    explicit LibraryInstalls(ContentLibrary& library)
        : library_(library)
    {
    }

    QCoro::Task<std::shared_ptr<const VersionIndex>> installPerformer(Performer performer, std::function<void(double)> progress,
        CancellationToken token) override
    {
        co_return co_await library_.installPerformer(std::move(performer), std::move(progress), {}, std::move(token));
    }
    QCoro::Task<> pruneUnusedPerformers() override { co_return; }
    std::vector<LocalContentEntry> storageEntries(const SharedStore&, const CancellationToken&) const override
    {
        return {};
    }
    void removePerformerFiles(const SharedStore&, const std::string&) const override { }

private:
    ContentLibrary& library_;
};

std::size_t entriesIn(const fs::path& folder)
{
    std::error_code error;
    if (!fs::exists(folder, error))
        return 0;
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A content version published on a service on this machine, and a library
// that has downloaded it with "alpha" complete; "beta" is installed on demand.
class ModelInstall : public testing::Test {
protected:
    void SetUp() override
    {
        test::publishContentVersion(published.path(), fixture.content.path(), "0123abcd");
        fixture.library
            = std::make_unique<ContentLibrary>(fixture.store, ContentRemote(service.endpoint(), test::testContentKey()));
        ASSERT_EQ(test::runTask(fixture.library->sync("alpha", false, {}, {})), "0123abcd");
        live = fixture.library->launchHousekeeping();
        ASSERT_TRUE(live);
    }

    // The model's start on the live version, installing through the library.
    ModelStart liveInputs()
    {
        ModelStart inputs = fixture.inputs();
        inputs.contentFolder = live->folder;
        inputs.content = std::make_shared<LibraryInstalls>(*fixture.library);
        return inputs;
    }

    test::ModelFixture fixture;
    test::TempDir published;
    test::FakeContentService service {published.path()};
    std::optional<ContentLibrary::LiveContent> live;
};

TEST_F(ModelInstall, aModelGoneMidInstallLeavesNoHalfInstalledPerformer)
{
    ContentLibrary& library = *fixture.library;
    const std::string manifestBefore = readFile(live->folder / ".manifest.json");
    const auto beta = PerformerDirectory::performer("beta");
    ASSERT_TRUE(beta);
    ASSERT_FALSE(library.hasCompleteFiles(*beta, live->folder));

    // Each download takes long enough for the model to go meanwhile.
    service.setObjectDelay(std::chrono::seconds(2));
    const int objects = service.requestCount("v1/objects/");
    auto model = PellowmarModel::start(liveInputs());
    model->selectPerformer(QString("beta"));
    ASSERT_TRUE(model->performerLoadRunning());
    ASSERT_TRUE(test::runUntil([&] { return service.requestCount("v1/objects/") > objects; }));
    model.reset();

    // The install ends, cleans up and lets the next content operation in.
    bool entered = false;
    auto enter = [&library, &entered]() -> QCoro::Task<> {
        co_await library.transfers().enter();
        ContentTransfers::Hold hold(library.transfers());
        entered = true;
    };
    auto next = enter();
    ASSERT_TRUE(test::runUntil([&] { return entered; }));
    EXPECT_EQ(readFile(live->folder / ".manifest.json"), manifestBefore);
    EXPECT_FALSE(fs::exists(live->folder / "beta-sprite" / "performance.json"));
    EXPECT_FALSE(library.hasCompleteFiles(*beta, live->folder));
    EXPECT_EQ(entriesIn(library.stagingParent()), 0u);
}

// The launch's download of the draft's performer was refused and the model
// starts on the installed content: on the performer whose files are here,
// with the draft as it was, its performer shown failed with the launch's
// failure and Retry.
TEST_F(ModelInstall, aStartOnADraftWhosePerformerIsNotHereStartsOnOneThatIsAndShowsTheFailure)
{
    fixture.store.saveSelection("beta");

    auto model = PellowmarModel::start(liveInputs());
    ASSERT_TRUE(model);
    EXPECT_EQ(model->starting().performer, "alpha");
    EXPECT_TRUE(model->cast().contains("alpha"));
    EXPECT_FALSE(model->cast().contains("beta"));
    EXPECT_EQ(model->draft().performer, QString("alpha"));

    // A draft that names beta is kept as it is.
    model->selectPerformer(QString("beta"));
    model->cancelPerformerLoad();
    ASSERT_EQ(model->draft().performer, QString("beta"));
    const std::string draft = readFile(fixture.store.draftURL());
    model.reset();
    model = PellowmarModel::start(liveInputs());
    EXPECT_EQ(model->starting().performer, "alpha");
    EXPECT_EQ(model->draft().performer, QString("beta"));
    EXPECT_FALSE(model->loadingPerformer().isValid());

    // Only the draft's performer shows the failure.
    const auto refusal = std::make_exception_ptr(ContentError::damaged());
    model->showRefusedPerformer("alpha", refusal);
    EXPECT_FALSE(model->loadingPerformer().isValid());
    model->showRefusedPerformer("beta", refusal);
    EXPECT_EQ(model->loadingPerformer().value<PerformerRecord>().id, QString("beta"));
    EXPECT_EQ(model->performerLoadError().toStdString(), ContentError::damaged().description());
    EXPECT_FALSE(model->performerLoadRunning());
    EXPECT_EQ(readFile(fixture.store.draftURL()), draft);

    // Retry installs it: the service sends it whole.
    model->loadCurrentPerformerIfNeeded();
    ASSERT_TRUE(test::runUntil([&] { return !model->performerLoadRunning() && !model->loadingPerformer().isValid(); }));
    EXPECT_TRUE(model->performerLoadError().isEmpty());
    EXPECT_TRUE(model->sceneFilesReady());
}

} // namespace
} // namespace pellowmar
