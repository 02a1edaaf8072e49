/*
 * Tests ContentLibrary::fetchObject, which puts one manifest entry into the staging folder, either
 * by copying a local copy that verifies or by downloading the object from the fake content
 * service. The fixture's publishOne publishes a version holding one file and returns its entry.
 * transfer runs the fetch, for version "0123abcd" unless told otherwise, and failure returns the
 * kind and detail of the ContentError the fetch is required to throw. Cases cover which local
 * copies are accepted, bodies refused as damaged, the pace of a single transfer, and answers of
 * 404 and 409 judged against the current manifest. The index of installed files and the portrait
 * check of a staged version are tested here too.
 */
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-error.h"
#include "content-store/portrait-check.h"
#include "content/version-index.h"
#include "content/content-catalog-loading.h"
#include "content/content-file-limits.h"
#include "store/sha256-digest.h"
#include "tests/content-store/content-service-fixture.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/content/content-fixtures.h"
#include "tests/stage/png-builder.h"
#include "tests/support/fifo-trap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using test::FakeContentService;
using test::runTask;
using namespace std::chrono_literals;

class ObjectTransfer : public test::ContentServiceFixture, public testing::Test {
protected:
    test::TempDir scratch;
    fs::path staging = scratch / "staging";

    ContentManifest::File publishOne(const std::string& path, const std::string& bytes, const std::string& version = "0123abcd")
    {
        const ContentManifest manifest = publish({{path, bytes}}, version);
        return manifest.files.front();
    }

    void transfer(const ContentManifest::File& file, std::optional<fs::path> localCopy = std::nullopt,
        const std::string& version = "0123abcd")
    {
        runTask(library.fetchObject(file, version, staging, std::move(localCopy)));
    }

    ContentError::Kind failure(const ContentManifest::File& file, std::string* detail = nullptr)
    {
        try {
            transfer(file);
        } catch (const ContentError& error) {
            if (detail)
                *detail = error.detail();
            return error.kind();
        }
        // The test is already marked failed; refused is returned only so the caller's comparison
        // has a value.
        ADD_FAILURE() << "the transfer succeeded";
        return ContentError::Kind::refused;
    }
};

TEST_F(ObjectTransfer, AVerifiedLocalCopyIsCopiedAndAnyOtherDownloaded)
{
    const auto file = publishOne("Design/a.png", "scene picture");
    // Same bytes as published, so the copy verifies and no object is requested.
    const fs::path local = scratch.write("installed/a.png", "scene picture");
    transfer(file, local);
    EXPECT_EQ(readFile(staging / "Design/a.png"), "scene picture");
    EXPECT_EQ(service.requestCount("v1/objects/"), 0);

    const fs::path link = scratch / "installed/link.png";
    // Used below once the installed file holds the published bytes again.
    fs::create_symlink(local, link);
    const struct {
        const char* what;
        fs::path copy;
        std::string bytes;
    } others[] = {
        {"edited in place", local, "edited picture"},
        {"grown past its listed size", local, "scene picture and more"},
        {"a link to the listed bytes", link, "scene picture"},
    };
    int downloads = 0;
    // Each case rewrites the installed file and removes the staged result so the read sees a fresh
    // transfer, and each costs exactly one more download; the link case is downloaded even though
    // it leads to the right bytes.
    for (const auto& other : others) {
        scratch.write("installed/a.png", other.bytes);
        fs::remove(staging / "Design/a.png");
        transfer(file, other.copy);
        EXPECT_EQ(readFile(staging / "Design/a.png"), "scene picture") << other.what;
        EXPECT_EQ(service.requestCount("v1/objects/"), ++downloads) << other.what;
    }
}

struct BodyFault {
    std::string name;
    FakeContentService::Fault fault;
};

void PrintTo(const BodyFault& c, std::ostream* out)
{
    *out << c.name;
}

class DamagedBodies : public ObjectTransfer, public testing::WithParamInterface<BodyFault> { };

TEST_P(DamagedBodies, NeverReachTheStagingFolder)
{
    const auto file = publishOne("sprite/sheet.png", "0123456789");
    FakeContentService::Fault fault = GetParam().fault;
    // Confined to object requests, so manifest reads during the fetch get ordinary answers.
    fault.pathPrefix = "v1/objects/";
    service.inject(fault);
    EXPECT_EQ(failure(file), ContentError::Kind::damaged);
    // The refused body never reaches its final path, partial or whole.
    EXPECT_FALSE(fs::exists(staging / "sprite/sheet.png"));
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedBodies,
    testing::Values(BodyFault {"OneByteShort", FakeContentService::Fault::of(FakeContentService::FaultKind::shortBody)},
        BodyFault {"WrongBytes", FakeContentService::Fault::of(FakeContentService::FaultKind::wrongBytes)},
        // Cut off at the first byte past the listed size, however long the
        // body goes on.
        BodyFault {"LongerThanListed", FakeContentService::Fault::longer(std::int64_t(1) << 30, false)},
        BodyFault {"LongerLengthThanListed", FakeContentService::Fault::longer(std::int64_t(1) << 30, true)}),
    [](const testing::TestParamInfo<BodyFault>& info) { return info.param.name; });

struct PaceCase {
    std::string name;
    std::chrono::milliseconds delay; // between pieces of a kilobyte
    bool arrives;
};

void PrintTo(const PaceCase& c, std::ostream* out)
{
    *out << c.name;
}

class TransferPaces : public ObjectTransfer, public testing::WithParamInterface<PaceCase> { };

// Twelve pieces of a kilobyte against a floor of 8 KiB/s after half a second,
// with the real clock: at 4 KiB/s the transfer falls behind after some
// three pieces, well before its end.
TEST_P(TransferPaces, ATransferBelowTheFloorFailsAsATimeOut)
{
    // Allowance 0.5 s and floor 8 KiB/s: 12 KiB earn 0.5 + 12/8 = 2 s in all, while pieces 50 ms
    // apart bring the whole body in about 0.6 s.
    library.setTransferPace({0.5, 8 * 1024});
    const auto file = publishOne("sprite/sheet.png", std::string(12 * 1024, 's'));
    service.inject(FakeContentService::Fault::slow(GetParam().delay, "v1/objects/", 1024));
    if (GetParam().arrives) {
        transfer(file);
        EXPECT_EQ(fs::file_size(staging / "sprite/sheet.png"), 12u * 1024);
        return;
    }
    std::string detail;
    // Falling behind the pace is reported as offline, not as damaged content.
    EXPECT_EQ(failure(file, &detail), ContentError::Kind::offline);
    EXPECT_EQ(detail, "传输超时");
    EXPECT_FALSE(fs::exists(staging / "sprite/sheet.png"));
}

INSTANTIATE_TEST_SUITE_P(Paces, TransferPaces,
    testing::Values(PaceCase {"TwentyKilobytesPerSecond", 50ms, true}, PaceCase {"FourKilobytesPerSecond", 250ms, false}),
    [](const testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

TEST_F(ObjectTransfer, AnUpperCaseDigestNeverVerifies)
{
    auto file = publishOne("a.bin", "bytes");
    // Only the case of the hex digits changes; the test requires the digest to match letter for
    // letter.
    std::transform(file.sha256.begin(), file.sha256.end(), file.sha256.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    EXPECT_EQ(failure(file), ContentError::Kind::damaged);
    EXPECT_FALSE(fs::exists(staging / "a.bin"));
}

TEST_F(ObjectTransfer, AMissingObjectOfTheSameVersionIsOffline)
{
    const auto file = publishOne("a.bin", "bytes");
    service.inject(FakeContentService::Fault::answer(404, {}, "v1/objects/"));
    std::string detail;
    // Same version still current: the one manifest read checked below finds no change, so the
    // missing object is offline with the HTTP detail.
    EXPECT_EQ(failure(file, &detail), ContentError::Kind::offline);
    EXPECT_EQ(detail, "HTTP 404");
    EXPECT_EQ(service.requestCount("v1/manifest.json"), 1);
}

TEST_F(ObjectTransfer, AnObjectThatANewVersionStillListsIsFetchedOnceMore)
{
    const auto file = publishOne("a.bin", "bytes");
    // The newer version lists a.bin with the same bytes, hence the same digest.
    publish({{"a.bin", "bytes"}, {"b.bin", "new"}}, "4567abcd");
    service.inject(FakeContentService::Fault::answer(404, {}, "v1/objects/"));
    transfer(file);
    EXPECT_EQ(readFile(staging / "a.bin"), "bytes");
    // After the 404 and a manifest read that still lists the digest, one more object request
    // succeeds.
    EXPECT_EQ(service.requestCount("v1/objects/"), 2);
}

TEST_F(ObjectTransfer, AVersionChangeThatChangedTheFileIsReported)
{
    const auto file = publishOne("a.bin", "bytes");
    publish({{"a.bin", "other bytes"}}, "4567abcd");
    const std::string versionChanged = R"({"error":"CONTENT_VERSION_CHANGED"})";
    // The new version lists a.bin with other bytes, so the fetch stops with manifestChanged after
    // one request and does not retry.
    service.inject(FakeContentService::Fault::answer(409, versionChanged, "v1/objects/"));
    EXPECT_EQ(failure(file), ContentError::Kind::manifestChanged);
    EXPECT_EQ(service.requestCount("v1/objects/"), 1);
}

TEST_F(ObjectTransfer, TheLocalIndexReadsInstalledManifestsOnly)
{
    // Writes a format-1 manifest listing a.bin with the digest and size of `bytes` into
    // CloudContent/<folder> under the state folder, and returns that digest.
    const auto writeVersion = [this](const std::string& folder, const std::string& bytes) {
        const std::string digest = sha256Hex(bytes);
        const Json manifest = {{"format", 1}, {"version", "0123abcd"},
            {"files", {{{"path", "a.bin"}, {"sha256", digest}, {"size", bytes.size()}}}}};
        container.write(fs::path(SharedStore::stateFolderPath) / "CloudContent" / folder / ".manifest.json", dumpJson(manifest));
        return digest;
    };
    const std::string kept = writeVersion("0123abcd", "one");
    // A folder named like a staging area, then a manifest with no version or files; the index
    // keeps neither.
    const std::string staged = writeVersion(".staging-X", "two");
    container.write(fs::path(SharedStore::stateFolderPath) / "CloudContent/89abcdef/.manifest.json", R"({"format":1})");
    const auto index = library.localFileIndex();
    ASSERT_EQ(index.size(), 1u);
    // Digest maps to the file's path under the installed version's folder in the store.
    EXPECT_EQ(index.at(kept), library.storeFolder() / "0123abcd/a.bin");
    EXPECT_FALSE(index.contains(staged));
}

TEST_F(ObjectTransfer, APortraitThatIsNotAnImageIsDamaged)
{
    test::VersionFolder version;
    version.scenes = {test::makeScene(1, "alpha", "s1")};
    version.listings = std::vector<Json> {test::documentListing("alpha", 0, {1})};
    version.writeIndex();
    const std::vector<std::string> paths {"catalog.json", "performer-directory.json", "alpha-sprite/manifest.json",
        "alpha-sprite/registration.json", "alpha-sprite/sprite-sheet-alpha.png", "alpha-sprite/portrait.png",
        "Design/s1.png"};
    std::vector<ContentManifest::File> files;
    // Every entry gets the same 64-character digest and size 1; the outcomes below follow only the
    // bytes written to portrait.png.
    for (const std::string& path : paths)
        files.push_back({path, std::string(64, 'a'), 1});
    const VersionIndex index = VersionIndex::read(version.path());
    const ContentCatalog& catalog = index.catalog();
    const PerformerDirectory::Contents& directory = index.directory();

    version.dir.write("alpha-sprite/portrait.png", test::buildPng(test::RgbaPixels::noise(600, 400, 1)));
    EXPECT_NO_THROW(verifyPortraits(version.path(), directory, catalog, files));
    version.dir.write("alpha-sprite/portrait.png", "not a picture");
    EXPECT_THROW(verifyPortraits(version.path(), directory, catalog, files), ContentError);
    // Judged as the platform's decoder reads a portrait: a newline a
    // transfer appended leaves it whole; damaged image data does not.
    const std::string sound = test::buildPng(test::RgbaPixels::noise(60, 40, 1));
    version.dir.write("alpha-sprite/portrait.png", sound + "\n");
    EXPECT_NO_THROW(verifyPortraits(version.path(), directory, catalog, files));
    std::string damaged = sound;
    damaged[sound.size() - 20] ^= 0x10; // inside the image data, whose CRC then fails
    version.dir.write("alpha-sprite/portrait.png", damaged);
    EXPECT_THROW(verifyPortraits(version.path(), directory, catalog, files), ContentError);

    // Read as every content file is: grown beyond the picture limit (a
    // picture, then zeros), a device or a FIFO in its place is no picture,
    // and nothing waits on it.
    const fs::path portrait = version.path() / "alpha-sprite/portrait.png";
    version.dir.write("alpha-sprite/portrait.png", test::buildPng(test::RgbaPixels::noise(60, 40, 1)));
    // A whole 60 by 40 picture extended with zeros past maxPictureBytes: its size alone fails it.
    fs::resize_file(portrait, maxPictureBytes + 1);
    EXPECT_THROW(verifyPortraits(version.path(), directory, catalog, files), ContentError);
    fs::remove(portrait);
    // A link to an endless device in place of the portrait is refused rather than read without
    // end.
    fs::create_symlink("/dev/zero", portrait);
    EXPECT_THROW(verifyPortraits(version.path(), directory, catalog, files), ContentError);
    fs::remove(portrait);
    const test::FifoTrap fifo(portrait);
    EXPECT_THROW(verifyPortraits(version.path(), directory, catalog, files), ContentError);
    // The check never opened the FIFO for reading, where it would have waited for a writer.
    EXPECT_FALSE(fifo.heldAReader());
}

} // namespace
} // namespace pellowmar
