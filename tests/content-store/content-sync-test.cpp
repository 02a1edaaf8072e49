#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content/version-index.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "store/sha256-digest.h"
#include "tests/content-store/content-sync-fixture.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/content/picture-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/nested-json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::FakeContentService;
using namespace std::chrono_literals;

const std::string v1 = "0123abcd";
const std::string v2 = "4567abcd";

class ContentSync : public ContentSyncTest, public testing::Test { };

TEST_F(ContentSync, AFirstInstallBecomesLiveWithTheChosenPerformerComplete)
{
    const ContentManifest published = publish(test::versionFiles(), v1);
    EXPECT_EQ(sync("alpha"), v1);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
    EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
    EXPECT_EQ(stagingEntries(), 0u);

    EXPECT_TRUE(library.hasCompleteFiles(performer(v1, "alpha"), folder(v1)));
    EXPECT_FALSE(library.hasCompleteFiles(performer(v1, "beta"), folder(v1)));
    EXPECT_TRUE(has(v1, "beta-sprite/portrait.png")) << "every performer's portrait is required";
    EXPECT_FALSE(has(v1, "beta-sprite/sprite-sheet-alpha.png"));
    EXPECT_TRUE(library.isComplete(folder(v1)));

    const ContentManifest installed = installedManifest(v1);
    EXPECT_TRUE(std::is_sorted(installed.files.begin(), installed.files.end(),
        [](const auto& a, const auto& b) { return a.path < b.path; }));
    for (const auto& file : installed.files)
        EXPECT_TRUE(has(v1, file.path)) << file.path;
    EXPECT_EQ(ContentManifest::fromJson(parseJson(readFile(folder(v1) / ".remote-manifest.json"))), published);

    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), 0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
}

// A download reads the version's index files once: every check of it, the
// cast check of each chosen performer among them, asks that one reading, and
// the housekeeping after a first download takes it on instead of reading the
// installed version again. A performer's install reads the live version once
// for its checks and hands that reading to the cast that loads it.
TEST_F(ContentSync, ADownloadReadsTheIndexFilesOnceAndHandsTheReadingOn)
{
    publish(test::versionFiles(), v1);
    std::vector<const ContentCatalog*> checked;
    validate = [&checked](const VersionIndex& version, const Performer&) { checked.push_back(&version.catalog()); };
    const auto synced = test::runTask(library.syncVersion("alpha", true, validate, {}));
    ASSERT_TRUE(synced);
    ASSERT_TRUE(synced->index);
    EXPECT_EQ(synced->index->folder(), folder(v1));
    EXPECT_EQ(checked, std::vector<const ContentCatalog*> {&synced->index->catalog()});

    VersionIndexes readings;
    readings.keep(synced->index);
    const auto live = library.launchHousekeeping(&readings);
    ASSERT_TRUE(live);
    EXPECT_EQ(&live->index->catalog(), &synced->index->catalog());

    checked.clear();
    const auto installed = test::runTask(library.installPerformer(performer(v1, "beta"), {}, validate));
    EXPECT_EQ(checked, std::vector<const ContentCatalog*> {&installed->catalog()});
    EXPECT_EQ(installed->folder(), folder(v1));
}

TEST_F(ContentSync, AnUpToDateVersionOnlyRecordsTheManifest)
{
    publish(test::versionFiles(), v1);
    sync();
    const int objects = service.requestCount("v1/objects/");
    fs::remove(folder(v1) / ".remote-manifest.json");
    EXPECT_EQ(sync(), std::nullopt);
    EXPECT_EQ(service.requestCount("v1/objects/"), objects);
    EXPECT_TRUE(has(v1, ".remote-manifest.json"));
    EXPECT_EQ(stagingEntries(), 0u);
}

TEST_F(ContentSync, TheSameVersionWithMissingFilesIsCompletedInPlace)
{
    publish(test::versionFiles(), v1);
    sync();
    fs::remove(folder(v1) / "alpha-sprite/sprite-sheet-alpha.png");
    const int objects = service.requestCount("v1/objects/");

    EXPECT_EQ(sync("alpha"), v1);
    EXPECT_TRUE(has(v1, "alpha-sprite/sprite-sheet-alpha.png"));
    EXPECT_EQ(service.requestCount("v1/objects/"), objects + 1) << "everything else is copied from the live folder";
    EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
    EXPECT_EQ(stagingEntries(), 0u);

    // Another performer of the same version is added the same way.
    EXPECT_EQ(sync("beta"), v1);
    EXPECT_TRUE(library.hasCompleteFiles(performer(v1, "beta"), folder(v1)));
    EXPECT_TRUE(library.hasCompleteFiles(performer(v1, "alpha"), folder(v1)));
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
}

TEST_F(ContentSync, ANewVersionIsStagedAndGoesLiveAtTheNextLaunch)
{
    publish(test::versionFiles(), v1);
    sync();
    const ContentManifest second = publish(test::versionFiles({.pictureVariant = "2"}), v2);
    const int objects = service.requestCount("v1/objects/");

    EXPECT_EQ(sync("alpha"), v2);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
    EXPECT_EQ(library.readPointer(ContentLibrary::stagedPointerName), v2);
    // Only the changed picture is downloaded; the sprites come from v1.
    EXPECT_EQ(service.requestCount("v1/objects/"), objects + 1);
    EXPECT_TRUE(library.hasCompleteFiles(performer(v2, "alpha"), folder(v2)));

    const auto live = library.launchHousekeeping();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->folder, folder(v2));
    EXPECT_TRUE(live->changed);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v2);
    EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
    EXPECT_FALSE(fs::exists(folder(v1))) << "no performer in use needs the old version";
}

TEST_F(ContentSync, AStagedVersionDoesNotReplaceTheRunningAppsDirectory)
{
    publish(test::versionFiles(), v1);
    sync();
    publish(test::versionFiles({.performers = {"alpha", "beta", "gamma"}, .pictureVariant = "2"}), v2);
    EXPECT_EQ(sync("gamma"), v2);
    EXPECT_FALSE(PerformerDirectory::performer("gamma")) << "the running app still plays v1";
    EXPECT_TRUE(library.hasCompleteFiles(performer(v2, "gamma"), folder(v2)));
    EXPECT_FALSE(PerformerDirectory::performer("gamma"));
}

TEST_F(ContentSync, AFirstDownloadCompletesThePublishedPerformerOfTheSameVersion)
{
    publish(test::versionFiles({.performers = {"alpha", "beta", "gamma"}}), v1);
    sync("alpha");
    test::publishDesktop(library.store(), "beta", 2);
    EXPECT_EQ(test::runTask(library.sync("alpha", true, {}, {})), v1);
    EXPECT_TRUE(library.hasCompleteFiles(performer(v1, "beta"), folder(v1)));
    EXPECT_FALSE(library.hasCompleteFiles(performer(v1, "gamma"), folder(v1)));
    EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
    // Now everything is there.
    EXPECT_EQ(test::runTask(library.sync("alpha", true, {}, {})), std::nullopt);
}

// Which performers a new version is downloaded with besides the preferred
// one ("gamma").
struct KeptCase {
    const char* name;
    bool includePublished = false;
    std::optional<std::string> published;
    bool recovery = false;
    std::set<std::string> complete;
};

void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.name;
}

class SyncKeeps : public ContentSyncTest, public testing::TestWithParam<KeptCase> { };

TEST_P(SyncKeeps, ThePerformersTheDesktopNeeds)
{
    publish(test::versionFiles({.performers = {"alpha", "beta", "gamma"}}), v1);
    sync("alpha");
    const KeptCase& c = GetParam();
    if (c.published)
        test::publishDesktop(library.store(), *c.published, *c.published == "beta" ? 2 : 3);
    if (c.recovery)
        test::keepDesktopAcrossUpgrade(library.store());
    publish(test::versionFiles({.performers = {"alpha", "beta", "gamma"}, .pictureVariant = "2"}), v2);
    ASSERT_EQ(test::runTask(library.sync("gamma", c.includePublished, {}, {})), v2);
    for (const char* id : {"alpha", "beta", "gamma"})
        EXPECT_EQ(library.hasCompleteFiles(performer(v2, id), folder(v2)), c.complete.contains(id)) << id;
}

// The desktop kept across an upgrade shows 3 x 3, which "alpha" shows first.
INSTANTIATE_TEST_SUITE_P(Cases, SyncKeeps,
    testing::Values(KeptCase {"onlyThePreferred", false, std::nullopt, false, {"gamma"}},
        KeptCase {"thePublishedOneOnlyOnAFirstDownload", false, "beta", false, {"gamma"}},
        KeptCase {"thePublishedOne", true, "beta", false, {"gamma", "beta"}},
        KeptCase {"thePublishedOneThatIsThePreferred", true, "gamma", false, {"gamma"}},
        KeptCase {"theOneForADesktopKeptAcrossAnUpgrade", false, std::nullopt, true, {"gamma", "alpha"}},
        KeptCase {"both", true, "beta", true, {"gamma", "beta", "alpha"}}),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A failure at one step of a sync of v2 over a live v1.
struct SyncFailure {
    std::string name;
    std::function<void(ContentSyncTest&)> arrange;
    std::function<void(const std::exception_ptr&)> check = [](const std::exception_ptr&) {};
};

void PrintTo(const SyncFailure& c, std::ostream* out)
{
    *out << c.name;
}

std::function<void(const std::exception_ptr&)> contentError(ContentError::Kind kind)
{
    return [kind](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ContentError& error) {
            EXPECT_EQ(error.kind(), kind);
        } catch (...) {
            ADD_FAILURE() << "not a content error";
        }
    };
}

template <class Error>
std::function<void(const std::exception_ptr&)> errorOf()
{
    return [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Error&) {
        } catch (...) {
            ADD_FAILURE() << "another error";
        }
    };
}

std::function<void(const std::exception_ptr&)> timedOut()
{
    return [](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const ContentError& error) {
            EXPECT_EQ(error.detail(), ContentError::timedOut().detail());
        } catch (...) {
            ADD_FAILURE() << "not a content error";
        }
    };
}

std::string objectOf(const std::map<std::string, std::string>& files, const std::string& path)
{
    return "v1/objects/" + sha256Hex(files.at(path));
}

// What a caller's progress display throws.
struct DisplayFailure : std::exception { };

class SyncFailures : public ContentSyncTest, public testing::TestWithParam<SyncFailure> { };

TEST_P(SyncFailures, LeaveNoStagingFolderAndTheLiveVersionAsItWas)
{
    publish(test::versionFiles(), v1);
    sync();
    const auto before = snapshot(folder(v1));
    publish(test::versionFiles({.pictureVariant = "2"}), v2);
    GetParam().arrange(*this);
    // A 64 MiB portrait takes a loaded machine longer than any fixed limit
    // that suits the other cases: the failing sync is taken for hung only
    // when it takes many times as long as a plain one of the same work.
    const std::chrono::milliseconds limit = test::hangBound(plainSyncTime());

    std::exception_ptr failure;
    try {
        sync("alpha", limit);
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "the sync succeeded";
    GetParam().check(failure);
    EXPECT_EQ(stagingEntries(), 0u);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
    EXPECT_EQ(snapshot(folder(v1)), before);
}

const auto second = [] { return test::versionFiles({.pictureVariant = "2"}); };

// Arrays nested one deeper than the limit allows in a member of a file's top
// object; and arrays within it whose value would take more than a parse's
// budget.
std::string pastTheLimit()
{
    return test::nestedArrays(maxJsonNesting);
}
std::string beyondTheBudget()
{
    return test::arrayOf(test::nestedArrays(maxJsonNesting - 2), 8000);
}

// The version's files with a member no reader looks at, holding `value`, in
// the JSON object `path`.
std::map<std::string, std::string> withUnreadMember(std::map<std::string, std::string> files, const std::string& path,
    const std::string& value)
{
    files.at(path) = test::withUnreadMember(files.at(path), value);
    return files;
}

INSTANTIATE_TEST_SUITE_P(Steps, SyncFailures,
    testing::Values(
        SyncFailure {"ManifestUnavailable",
            [](ContentSyncTest& t) {
                t.service.inject(FakeContentService::Fault::answer(500, {}, "v1/manifest.json"));
            },
            contentError(ContentError::Kind::offline)},
        SyncFailure {"ManifestNotJson",
            [](ContentSyncTest& t) {
                t.service.inject(FakeContentService::Fault::answer(200, "<html>", "v1/manifest.json"));
            },
            errorOf<JsonError>()},
        SyncFailure {"SizesAddUpPastTheLimit",
            [](ContentSyncTest& t) {
                ContentManifest manifest = t.publish(second(), v2);
                for (auto& file : manifest.files) {
                    if (file.path == "Design/alpha-scene.png" || file.path == "alpha-sprite/portrait.png")
                        file.size = std::numeric_limits<std::int64_t>::max() / 2 + 1;
                }
                t.service.inject(
                    FakeContentService::Fault::answer(200, dumpJson(manifest.toJson()), "v1/manifest.json"));
            },
            contentError(ContentError::Kind::refused)},
        SyncFailure {"NoCatalog",
            [](ContentSyncTest& t) { t.publish(test::versionFiles({.pictureVariant = "2", .withoutCatalog = true}), v2); },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"IndexFileUnavailable",
            [](ContentSyncTest& t) {
                const auto files = test::versionFiles({.performers = {"alpha", "beta", "gamma"}, .pictureVariant = "2"});
                t.publish(files, v2);
                t.service.inject(FakeContentService::Fault::answer(503, {}, objectOf(files, "catalog.json")).always());
            },
            contentError(ContentError::Kind::offline)},
        SyncFailure {"PictureDamaged",
            [](ContentSyncTest& t) {
                t.service.inject(FakeContentService::Fault::of(
                    FakeContentService::FaultKind::wrongBytes, objectOf(second(), "Design/alpha-scene.png")));
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"PortraitBeyondThePictureLimit",
            [](ContentSyncTest& t) {
                // A picture that decodes, then zeros up to one byte past the
                // limit: damaged content, whatever it would decode to.
                auto files = second();
                files.at("alpha-sprite/portrait.png").resize(maxPictureBytes + 1, '\0');
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        // Pictures declaring more than their kind's budget, each a few
        // hundred bytes: the install check reads their headers and refuses
        // the version.
        SyncFailure {"ScenePictureOfZerosDeclaring120000Square",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("Design/alpha-scene.png") = test::zeroPng(120000, 120000);
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"ProgressiveJpegSceneDeclaring30000Square",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("Design/alpha-scene.png") = test::emptyJpeg({30000, 30000});
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"JpegSceneOfTooManyScans",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("Design/alpha-scene.png") = test::emptyJpeg({64, 64, 3, 0xC2, maxPictureScans});
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"ProgressiveJpegPortraitDeclaring30000Square",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("alpha-sprite/portrait.png") = test::emptyJpeg({30000, 30000});
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"PortraitOfAPerformerNotChosenBeyondItsBudget",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("beta-sprite/portrait.png") = test::zeroPng(4097, 4096);
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"SheetBeyondItsBudget",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("alpha-sprite/sprite-sheet-alpha.png") = test::zeroPng(32768, 8193);
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"SceneNoPicture",
            [](ContentSyncTest& t) {
                auto files = second();
                files.at("Design/alpha-scene.png") = "picture of a scene";
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        // JSON texts beyond the shape every text is held to, in members no
        // reader looks at: each index file as its reading parses it, a
        // performance document as the install check measures it.
        SyncFailure {"CatalogNestedPastTheLimit",
            [](ContentSyncTest& t) { t.publish(withUnreadMember(second(), "catalog.json", pastTheLimit()), v2); },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"DirectoryNestedPastTheLimit",
            [](ContentSyncTest& t) {
                t.publish(withUnreadMember(second(), "performer-directory.json", pastTheLimit()), v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"DirectoryWhoseValueWouldTakeTooMuch",
            [](ContentSyncTest& t) {
                t.publish(withUnreadMember(second(), "performer-directory.json", beyondTheBudget()), v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"PerformanceDocumentNestedPastTheLimit",
            [](ContentSyncTest& t) {
                t.publish(withUnreadMember(second(), "alpha-sprite/performance.json", pastTheLimit()), v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"IndexFileBeyondItsLimit",
            [](ContentSyncTest& t) {
                auto files = second();
                files["stories.json"] = std::string(maxSceneListingBytes + 1, ' ');
                t.publish(files, v2);
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"ConnectionDropped",
            [](ContentSyncTest& t) {
                t.service.inject(FakeContentService::Fault::of(
                    FakeContentService::FaultKind::dropConnection, objectOf(second(), "Design/alpha-scene.png"))
                        .always());
            },
            contentError(ContentError::Kind::offline)},
        // The new picture is the one object a sync of v2 over v1 downloads;
        // the other files are copied from v1.
        SyncFailure {"ConnectionLostMidBody",
            [](ContentSyncTest& t) {
                t.service.inject(FakeContentService::Fault::of(
                    FakeContentService::FaultKind::truncatedBody, objectOf(second(), "Design/alpha-scene.png")));
            },
            contentError(ContentError::Kind::offline)},
        // Sixteen bytes a tenth of a second: behind a floor of a kilobyte a
        // second soon after the first half second, however quick the machine.
        SyncFailure {"TransferFallsBehindItsPace",
            [](ContentSyncTest& t) {
                t.library.setTransferPace({0.5, 1024});
                t.service.inject(
                    FakeContentService::Fault::slow(100ms, objectOf(second(), "Design/alpha-scene.png"), 16));
            },
            timedOut()},
        // The picture takes seconds to arrive, sixteen bytes a quarter of a
        // second; the cancellation comes as soon as it is asked for.
        SyncFailure {"CancelledMidDownload",
            [](ContentSyncTest& t) {
                const std::string picture = objectOf(second(), "Design/alpha-scene.png");
                t.service.inject(FakeContentService::Fault::slow(250ms, picture, 16));
                t.cancelOnceRequested(picture);
            },
            errorOf<CancelledError>()},
        // The service lists a file inside another: whichever of the two
        // reaches the staging folder second cannot be written there.
        SyncFailure {"AFileListedInsideAnother",
            [](ContentSyncTest& t) {
                auto files = second();
                files["alpha-sprite/portrait.png/inside"] = "a file where a folder cannot be";
                t.publish(files, v2);
            },
            errorOf<FileError>()},
        // The caller's display fails on the first report after the index
        // files, while the transfers of the other files, the picture slowly,
        // still write into the staging folder: it goes once they have ended.
        SyncFailure {"ProgressDisplayFailsWhileFilesAreWritten",
            [](ContentSyncTest& t) {
                t.service.inject(
                    FakeContentService::Fault::slow(100ms, objectOf(second(), "Design/alpha-scene.png"), 16));
                t.onReport = [](double fraction) {
                    if (fraction > 0)
                        throw DisplayFailure();
                };
            },
            errorOf<DisplayFailure>()},
        // It fails on the last report, when the last file is in: the
        // staging folder is complete, and goes all the same.
        SyncFailure {"ProgressDisplayFailsWhenTheLastFileIsIn",
            [](ContentSyncTest& t) {
                t.onReport = [](double fraction) {
                    if (fraction >= 1)
                        throw DisplayFailure();
                };
            },
            errorOf<DisplayFailure>()},
        // The cast check finds no performer it can play in what the service
        // sent: damaged content from the service, which reinstalling the app
        // cannot mend.
        SyncFailure {"CastCheckFindsNoPerformer",
            [](ContentSyncTest& t) {
                t.validate = [](const VersionIndex&, const Performer&) { throw ProductError::invalidContent(); };
            },
            contentError(ContentError::Kind::damaged)},
        SyncFailure {"CastCheckCannotReadTheDisk",
            [](ContentSyncTest& t) {
                t.validate = [](const VersionIndex& version, const Performer&) {
                    throw FileError("read", version.folder(), EIO);
                };
            },
            errorOf<FileError>()},
        SyncFailure {"CancelledBeforeInstalling",
            [](ContentSyncTest& t) {
                t.validate = [&t](const VersionIndex&, const Performer&) { t.cancellation.cancel(); };
            },
            errorOf<CancelledError>()},
        SyncFailure {"PointerUnwritable",
            [](ContentSyncTest& t) { fs::create_directories(t.library.storeFolder() / "staged.json/x"); },
            errorOf<FileError>()}),
    [](const testing::TestParamInfo<SyncFailure>& info) { return info.param.name; });

ContentError::Kind damageOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const ContentError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no content error";
    return ContentError::Kind::offline;
}

// A first download refuses a version whose JSON text is beyond the shape
// every text is held to, in a member no reader looks at: nothing goes live.
TEST(FirstDownloadChecks, RefuseJsonTextsBeyondTheirShape)
{
    for (const char* path :
        {"catalog.json", "stories.json", "performer-directory.json", "alpha-sprite/performance.json"}) {
        SCOPED_TRACE(path);
        ContentSyncTest t;
        auto files = test::versionFiles();
        if (!files.contains(path))
            files[path] = R"({"scenes":[]})";
        t.publish(withUnreadMember(files, path, pastTheLimit()), v1);
        EXPECT_EQ(damageOf([&] { t.sync("alpha"); }), ContentError::Kind::damaged);
        EXPECT_FALSE(t.library.readPointer(ContentLibrary::currentPointerName));
        EXPECT_FALSE(fs::exists(t.folder(v1)));
        EXPECT_EQ(t.stagingEntries(), 0u);
    }
}

// A version the checks found damaged is the service's, as it publishes it:
// trying again while it is still published fails at once, without fetching
// it again to fail the same way; a mended version is fetched as any other.
// A transfer that went wrong on the way is no fault of the version.
TEST_F(ContentSync, AVersionFoundDamagedIsNotFetchedAgainWhileItIsPublished)
{
    publish(test::versionFiles(), v1);
    sync();
    auto files = second();
    files.at("Design/alpha-scene.png") = test::zeroPng(120000, 120000);
    publish(files, v2);
    EXPECT_EQ(damageOf([this] { sync("alpha"); }), ContentError::Kind::damaged);
    const int objects = service.requestCount("v1/objects/");
    const int manifests = service.requestCount("v1/manifest.json");
    EXPECT_EQ(damageOf([this] { sync("alpha"); }), ContentError::Kind::damaged);
    EXPECT_EQ(service.requestCount("v1/manifest.json"), manifests + 1) << "the service is asked each time";
    EXPECT_EQ(service.requestCount("v1/objects/"), objects);
    EXPECT_EQ(stagingEntries(), 0u);

    const std::string v3 = "89abcdef";
    publish(test::versionFiles({.pictureVariant = "3"}), v3);
    service.inject(FakeContentService::Fault::of(FakeContentService::FaultKind::wrongBytes,
        objectOf(test::versionFiles({.pictureVariant = "3"}), "Design/alpha-scene.png")));
    EXPECT_EQ(damageOf([this] { sync("alpha"); }), ContentError::Kind::damaged);
    EXPECT_EQ(sync("alpha"), v3);
    EXPECT_EQ(library.readPointer(ContentLibrary::stagedPointerName), v3);
}

class PerformerInstall : public ContentSyncTest, public testing::Test {
protected:
    PerformerInstall()
    {
        publish(test::versionFiles(), v1);
        sync("alpha");
    }

    fs::path install(const std::string& id)
    {
        return test::runTask(library.installPerformer(performer(v1, id), {}, validate))->folder();
    }
};

TEST_F(PerformerInstall, AddsThePerformersFilesToTheLiveVersion)
{
    EXPECT_EQ(install("beta"), folder(v1));
    EXPECT_TRUE(library.hasCompleteFiles(performer(v1, "beta"), folder(v1)));
    const ContentManifest installed = installedManifest(v1);
    EXPECT_TRUE(std::is_sorted(installed.files.begin(), installed.files.end(),
        [](const auto& a, const auto& b) { return a.path < b.path; }));
    EXPECT_EQ(std::count_if(installed.files.begin(), installed.files.end(),
                  [](const auto& file) { return file.path == "beta-sprite/sprite-sheet-alpha.png"; }),
        1);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
    EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
    EXPECT_EQ(stagingEntries(), 0u);
}

TEST_F(PerformerInstall, APerformerAlreadyOnDiskIsCopiedNotDownloaded)
{
    const int objects = service.requestCount("v1/objects/");
    const ContentManifest before = installedManifest(v1);
    EXPECT_EQ(install("alpha"), folder(v1));
    EXPECT_EQ(service.requestCount("v1/objects/"), objects);
    EXPECT_EQ(installedManifest(v1), before);
}

TEST_F(PerformerInstall, APerformerTheVersionDoesNotOfferIsRefusedBeforeStaging)
{
    Performer stranger;
    stranger.id = "stranger";
    stranger.sprite = "stranger-sprite";
    try {
        test::runTask(library.installPerformer(stranger, {}, {}));
        FAIL() << "installed a stranger";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.kind(), ContentError::Kind::refused);
    }
    EXPECT_EQ(stagingEntries(), 0u);
}

// The live version's index files as an earlier build may have let them in,
// with a member nested past the limit: the install reads them by the rule of
// every text, and refuses.
TEST_F(PerformerInstall, ALiveIndexFileBeyondTheShapeOfATextIsRefused)
{
    const Performer beta = performer(v1, "beta");
    for (const char* index : {"catalog.json", "performer-directory.json"}) {
        SCOPED_TRACE(index);
        const std::string before = readFile(folder(v1) / index);
        writeFile(folder(v1) / index, test::withUnreadMember(before, pastTheLimit()));
        const ContentManifest manifest = installedManifest(v1);
        try {
            test::runTask(library.installPerformer(beta, {}, validate));
            ADD_FAILURE() << "installed";
        } catch (const ContentError& error) {
            EXPECT_EQ(error.kind(), ContentError::Kind::refused);
        }
        EXPECT_EQ(installedManifest(v1), manifest);
        EXPECT_EQ(stagingEntries(), 0u);
        writeFile(folder(v1) / index, before);
    }
    EXPECT_EQ(install("beta"), folder(v1));
}

TEST_F(PerformerInstall, ADamagedFileLeavesTheLiveManifestAsItWas)
{
    const ContentManifest before = installedManifest(v1);
    service.inject(FakeContentService::Fault::of(FakeContentService::FaultKind::wrongBytes,
        objectOf(test::versionFiles(), "Design/beta-scene.png")));
    try {
        install("beta");
        FAIL() << "installed damaged bytes";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.kind(), ContentError::Kind::damaged);
    }
    EXPECT_EQ(installedManifest(v1), before);
    EXPECT_FALSE(has(v1, "Design/beta-scene.png"));
    EXPECT_EQ(stagingEntries(), 0u);
}

// The caller's display fails on the first file's report, while the other
// files are still arriving, slowly: the install removes its staging folder
// only once no transfer writes into it any more, so none brings it back.
TEST_F(PerformerInstall, AProgressDisplayThatFailsLeavesNoStagingFolder)
{
    service.inject(FakeContentService::Fault::slow(100ms, "v1/objects/", 64).always());
    const auto failing = [](double fraction) {
        if (fraction > 0)
            throw DisplayFailure();
    };
    EXPECT_THROW(test::runTask(library.installPerformer(performer(v1, "beta"), failing, validate)), DisplayFailure);
    EXPECT_EQ(stagingEntries(), 0u);
    test::runFor(500ms);
    EXPECT_EQ(stagingEntries(), 0u) << "a transfer wrote into the staging folder after the install ended";
    EXPECT_FALSE(has(v1, "beta-sprite/performance.json"));
}

// A performer's files brought into the live version pass the same install
// check; what it refuses, like a cast check that finds nothing to play, is
// damaged content, and the live version stays as it was.
TEST(PerformerInstallChecks, RefuseDamagedContentAndLeaveTheLiveVersionAsItWas)
{
    struct Case {
        const char* name;
        std::string path;
        std::string bytes;
        bool castCheckFails = false;
    };
    const std::string document = test::versionFiles().at("beta-sprite/performance.json");
    for (const Case& c : {Case {"sceneOfZeros", "Design/beta-scene.png", test::zeroPng(120000, 120000)},
             Case {"documentNestedPastTheLimit", "beta-sprite/performance.json",
                 test::withUnreadMember(document, pastTheLimit())},
             Case {"jpegScene", "Design/beta-scene.png", test::emptyJpeg({30000, 30000})},
             Case {"sheet", "beta-sprite/sprite-sheet-alpha.png", test::zeroPng(32768, 8193)},
             Case {"castCheck", "", "", true}}) {
        SCOPED_TRACE(c.name);
        // The first download takes "alpha" and the portraits only, so
        // "beta"'s files reach the store with its install.
        ContentSyncTest t;
        auto files = test::versionFiles();
        if (!c.path.empty())
            files.at(c.path) = c.bytes;
        t.publish(files, v1);
        t.sync("alpha");
        if (c.castCheckFails)
            t.validate = [](const VersionIndex&, const Performer&) { throw ProductError::invalidContent(); };
        const ContentManifest before = t.installedManifest(v1);
        EXPECT_EQ(damageOf([&] { test::runTask(t.library.installPerformer(t.performer(v1, "beta"), {}, t.validate)); }),
            ContentError::Kind::damaged);
        EXPECT_EQ(t.installedManifest(v1), before);
        EXPECT_FALSE(t.has(v1, "beta-sprite/manifest.json"));
        EXPECT_EQ(t.stagingEntries(), 0u);
    }
}

TEST(AddFiles, ListsEachPathOnceWithTheAddedEntry)
{
    test::TempDir dir;
    ContentLibrary library {SharedStore(dir.path())};
    const auto entry = [](const std::string& path, const std::string& bytes) {
        return ContentManifest::File {path, sha256Hex(bytes), std::int64_t(bytes.size())};
    };
    dir.write("source/b.txt", "new b");
    dir.write("source/a/c.txt", "c");
    dir.write("target/.manifest.json",
        dumpJson(ContentManifest {1, v1, {entry("b.txt", "old b"), entry("z.txt", "z")}}.toJson()));

    library.addFiles({entry("b.txt", "new b"), entry("a/c.txt", "c")}, dir / "source", dir / "target", 1, v1);
    const auto listed = ContentManifest::fromJson(parseJson(readFile(dir / "target/.manifest.json"))).files;
    EXPECT_EQ(listed, (std::vector {entry("a/c.txt", "c"), entry("b.txt", "new b"), entry("z.txt", "z")}));
    EXPECT_EQ(readFile(dir / "target/b.txt"), "new b");

    fs::remove(dir / "target/.manifest.json");
    library.addFiles({entry("b.txt", "new b")}, dir / "source", dir / "target", 1, v1);
    EXPECT_EQ(ContentManifest::fromJson(parseJson(readFile(dir / "target/.manifest.json"))).files,
        std::vector {entry("b.txt", "new b")});

    // A staged file that does not match stops before anything is listed.
    dir.write("source/b.txt", "tampered");
    EXPECT_THROW(library.addFiles({entry("b.txt", "new b")}, dir / "source", dir / "target", 1, v1), ContentError);
}

} // namespace
} // namespace pellowmar
