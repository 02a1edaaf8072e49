// A content service on the loopback interface that answers in bad faith:
// bodies longer than their objects, lengths beyond them, a trickle, manifests
// that name one file in two spellings or name the store's own files, and
// redirects off the service. Each sync over a live version fails with the
// error the user is shown, leaves the live version as it was and no staging
// folder, lets nothing reach another origin, and the next sync from an honest
// service completes.
#include "content-store/content-error.h"
#include "store/sha256-digest.h"
#include "tests/content-store/content-sync-fixture.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/support/loopback-http-server.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

using Fault = test::FakeContentService::Fault;
using namespace std::chrono_literals;

const std::string v1 = "0123abcd";
const std::string v2 = "4567abcd";
// A picture of v2 that v1 lacks, so the sync downloads it.
const std::string picture = "Design/alpha-scene.png";

class HostileService : public ContentSyncTest {
public:
    std::map<std::string, std::string> files = test::versionFiles({.pictureVariant = "2"});
    ContentManifest published;
    // Another origin on this machine, which must never see a request.
    test::LoopbackHttpServer elsewhere;

    std::string objectOf(const std::string& path) const { return "v1/objects/" + sha256Hex(files.at(path)); }

    // A trickle is found out within a second rather than after half a minute.
    void quickPace() { library.setTransferPace({0.5, 1024}); }

    // v2's manifest with one more entry, served in place of the published one.
    void serveWithEntry(const std::string& path)
    {
        ContentManifest changed = published;
        changed.files.push_back({path, sha256Hex("another file"), 12});
        service.inject(Fault::answer(200, dumpJson(changed.toJson()), "v1/manifest.json"));
    }
};

struct HostileAnswer {
    std::string name;
    std::function<void(HostileService&)> arrange;
    ContentError::Kind kind;
    std::string detail = {}; // the source text of an `offline` error's cause
};

void PrintTo(const HostileAnswer& c, std::ostream* out)
{
    *out << c.name;
}

class HostileAnswers : public HostileService, public testing::TestWithParam<HostileAnswer> { };

TEST_P(HostileAnswers, FailTheSyncAndLeaveTheLiveVersionAsItWas)
{
    publish(test::versionFiles(), v1);
    sync();
    const auto before = snapshot(folder(v1));
    published = publish(files, v2);
    GetParam().arrange(*this);

    try {
        sync();
        ADD_FAILURE() << "the sync succeeded";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.kind(), GetParam().kind) << error.what();
        if (!GetParam().detail.empty()) {
            EXPECT_EQ(error.detail(), GetParam().detail);
        }
    }
    EXPECT_EQ(stagingEntries(), 0u);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), v1);
    EXPECT_EQ(snapshot(folder(v1)), before);
    EXPECT_TRUE(elsewhere.requests().empty()) << "a request left the service's origin";

    library.setTransferPace({});
    EXPECT_EQ(sync(), v2) << "the next sync from an honest service";
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileAnswers,
    testing::Values(
        HostileAnswer {"BodyPastItsListedSize",
            [](HostileService& t) { t.service.inject(Fault::longer(64 << 20, false, t.objectOf(picture))); },
            ContentError::Kind::damaged},
        HostileAnswer {"LengthPastItsListedSize",
            [](HostileService& t) { t.service.inject(Fault::longer(64 << 20, true, t.objectOf(picture))); },
            ContentError::Kind::damaged},
        HostileAnswer {"ManifestPastItsLimit",
            [](HostileService& t) {
                t.service.inject(Fault::longer(ContentLibrary::maxDocumentBytes, false, "v1/manifest.json"));
            },
            ContentError::Kind::refused},
        HostileAnswer {"ObjectTrickle",
            [](HostileService& t) {
                t.quickPace();
                t.service.inject(Fault::slow(100ms, t.objectOf(picture), 1));
            },
            ContentError::Kind::offline, "传输超时"},
        HostileAnswer {"ManifestTrickle",
            [](HostileService& t) {
                t.quickPace();
                t.service.inject(Fault::slow(100ms, "v1/manifest.json", 1));
            },
            ContentError::Kind::offline, "传输超时"},
        HostileAnswer {"SingleDotTwin", [](HostileService& t) { t.serveWithEntry("./catalog.json"); },
            ContentError::Kind::refused},
        HostileAnswer {"EmptyPartTwin", [](HostileService& t) { t.serveWithEntry(".//catalog.json"); },
            ContentError::Kind::refused},
        HostileAnswer {"InnerDotTwin",
            [](HostileService& t) { t.serveWithEntry("alpha-sprite/./sprite-sheet-alpha.png"); },
            ContentError::Kind::refused},
        HostileAnswer {"InstalledManifestName", [](HostileService& t) { t.serveWithEntry(".manifest.json"); },
            ContentError::Kind::refused},
        HostileAnswer {"RemoteManifestName", [](HostileService& t) { t.serveWithEntry(".remote-manifest.json"); },
            ContentError::Kind::refused},
        HostileAnswer {"RedirectToAnotherOrigin",
            [](HostileService& t) {
                const std::string object = t.objectOf(picture);
                t.service.inject(Fault::redirectTo(t.elsewhere.origin() + "/" + object, object));
            },
            ContentError::Kind::offline, "请求被转到了其他地址"},
        HostileAnswer {"RedirectOffLoopback",
            [](HostileService& t) {
                const std::string object = t.objectOf(picture);
                t.service.inject(Fault::redirectTo("http://192.0.2.1/" + object, object));
            },
            ContentError::Kind::offline, "请求被转到了其他地址"}),
    [](const testing::TestParamInfo<HostileAnswer>& info) { return info.param.name; });

} // namespace
} // namespace pellowmar
