// The first-download screen over a content service that publishes a version
// it cannot install: a picture beyond its budget, a file beyond its limit, a
// performer whose sprites do not load. Each is damaged content from the
// service, and the screen says so in the damaged-content text of the content
// errors, in every interface language, never with the advice to reinstall
// the app. Trying again while the service still publishes that version fails
// the same way at once, without fetching it all again; once the service
// publishes a mended version, trying again installs it.
#include "app/app-hooks.h"
#include "content-store/content-error.h"
#include "content-store/content-library.h"
#include "content/content-file-limits.h"
#include "content/product-error.h"
#include "flow-ui/quick/content-download.h"
#include "store/shared-store.h"
#include "tests/content-store/content-version-fixture.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/interface-language-scope.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> make;
};
void PrintTo(const Damage& d, std::ostream* out)
{
    *out << d.name;
}

class FirstDownloadOfDamagedContent : public testing::TestWithParam<Damage> {
protected:
    FirstDownloadOfDamagedContent() { test::coreApplication(); }

    std::map<std::string, std::string> damagedFiles() const
    {
        auto files = test::versionFiles();
        GetParam().make(files);
        return files;
    }

    // One attempt of the screen, to its failure; its message.
    std::string failedAttempt(ContentDownload& download)
    {
        download.begin();
        EXPECT_TRUE(test::runUntil([&] { return download.failed(); }));
        return download.message().toStdString();
    }

    test::TempDir container;
    test::TempDir published;
    test::FakeContentService service {published.path()};
    std::shared_ptr<ContentLibrary> library = std::make_shared<ContentLibrary>(
        SharedStore(container.path()), ContentRemote(service.endpoint(), test::testContentKey()));
};

TEST_P(FirstDownloadOfDamagedContent, SaysTheContentIsDamagedInEveryLanguage)
{
    test::publishContentVersion(published.path(), damagedFiles(), "0123abcd");
    std::optional<fs::path> finished;
    ContentDownload download(ContentDownload::forLibrary(library, "alpha", castCheck()),
        [&finished](ContentLibrary::LiveContent live) { finished = live.folder; });
    for (const UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(language.rawValue());
        const test::InterfaceLanguageScope scope(language);
        const int objects = service.requestCount("v1/objects/");
        const std::string message = failedAttempt(download);
        EXPECT_EQ(message, Copy::text("下载的内容不完整，请重试。", language));
        EXPECT_NE(message, ProductError::invalidContent().description());
        if (language != UILanguage::allCases().front()) {
            EXPECT_EQ(service.requestCount("v1/objects/"), objects) << "the same version is not fetched again";
        }
    }
    EXPECT_FALSE(finished);
    EXPECT_FALSE(library->readPointer(ContentLibrary::currentPointerName));

    // The service mends its content: trying again installs it.
    test::publishContentVersion(published.path(), test::versionFiles(), "4567abcd");
    download.begin();
    ASSERT_TRUE(test::runUntil([&] { return finished.has_value() || download.failed(); }));
    EXPECT_EQ(finished, library->storeFolder() / "4567abcd") << download.message().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Versions, FirstDownloadOfDamagedContent,
    testing::Values(Damage {"scenePictureOfZerosDeclaring120000Square",
                        [](auto& files) { files.at("Design/alpha-scene.png") = test::zeroPng(120000, 120000); }},
        Damage {"progressiveJpegSceneDeclaring30000Square",
            [](auto& files) {
                files.at("Design/alpha-scene.png") = test::emptyJpeg({30000, 30000});
            }},
        Damage {"progressiveJpegPortraitDeclaring30000Square",
            [](auto& files) {
                files.at("beta-sprite/portrait.png") = test::emptyJpeg({30000, 30000});
            }},
        Damage {"sheetBeyondItsBudget",
            [](auto& files) { files.at("alpha-sprite/sprite-sheet-alpha.png") = test::zeroPng(32768, 8193); }},
        Damage {"directoryBeyondItsLimit",
            [](auto& files) { files.at("performer-directory.json").resize(maxPerformerDirectoryBytes + 1, ' '); }},
        // Within every limit and budget, but no sheet the sprite loader can
        // read: the cast check finds no performer to play.
        Damage {"sheetThatDoesNotDecode",
            [](auto& files) { files.at("alpha-sprite/sprite-sheet-alpha.png") = test::zeroPng(768, 64, 1000); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
