// The app as its own program against a content service that publishes a
// version whose pictures declare far more than they hold: a PNG of zeros
// declaring 120000 x 120000 in every scene picture's place, a progressive
// JPEG of a few hundred bytes declaring 30000 x 30000 as every scene picture
// or as a portrait. The install check refuses the version as damaged content:
// on a first download the screen says so; over an installed version the
// background update leaves that version live. Either way the window comes up
// and SIGTERM ends the app through its quit path with status 0.
#include "base/file.h"
#include "content-store/content-library.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/content/picture-fixtures.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/fake-content-service.h"
#include "text/copy.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>


namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Puts `bytes` in place of every scene picture, or of every portrait.
enum class Place { scenePictures, portraits };

void replacePictures(const fs::path& version, Place place, const std::string& bytes)
{
    for (const auto& entry : fs::recursive_directory_iterator(version)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path relative = fs::relative(entry.path(), version);
        const bool scene = *relative.begin() == "Design";
        const bool portrait = relative.filename() == "portrait.png" && !scene;
        if ((place == Place::scenePictures && scene) || (place == Place::portraits && portrait))
            writeFile(entry.path(), bytes);
    }
}

struct HostileCase {
    const char* name;
    Place place;
    std::string (*picture)();
    // Over a version installed by an earlier start, else as a first download.
    bool overInstalled;
};
void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

class HostilePicturesInContent : public test::AppUser, public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override
    {
        PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
        test::FakeContentService::Options options;
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        service.emplace(served.path(), options);
        programs.environment.insert(
            QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service->endpoint()));
        programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
    }

    void publishHostileVersion()
    {
        const fs::path version = hostile / "version";
        fs::copy(test::demoContent("version"), version, fs::copy_options::recursive);
        replacePictures(version, GetParam().place, GetParam().picture());
        test::publishContentVersion(served.path(), version, hostileVersion);
    }

    std::optional<std::string> pointer(std::string_view name) const
    {
        return ContentLibrary(SharedStore(container())).readPointer(name);
    }

    test::TempDir served;
    test::TempDir hostile;
    std::optional<test::FakeContentService> service;
    const std::string hostileVersion = "badc0ffee0ddf00d";
};

TEST_P(HostilePicturesInContent, TheVersionIsRefusedTheWindowComesUpAndSigtermEndsTheApp)
{
    const auto refused = [](const QByteArray& said) { return said.contains("refused a staged picture"); };
    std::optional<std::string> installed;
    if (GetParam().overInstalled) {
        test::publishContentVersion(served.path(), test::demoContent("version"), "0123abcd");
        QProcess* first = nullptr;
        const QByteArray installing = startUntil(
            first, [](const QByteArray& said) { return said.contains("first frame"); }, 150s);
        ASSERT_TRUE(installing.contains("first frame")) << installing.toStdString();
        expectEndsBySigterm(*first);
        installed = pointer(ContentLibrary::currentPointerName);
        ASSERT_EQ(installed, "0123abcd");
    }
    publishHostileVersion();

    QProcess* app = nullptr;
    const QByteArray said = startUntil(
        app,
        [&](const QByteArray& said) {
            return refused(said)
                && (GetParam().overInstalled ? said.contains("first frame")
                                             : said.contains("downloading the content failed"));
        },
        150s);
    ASSERT_EQ(app->state(), QProcess::Running) << said.toStdString();
    EXPECT_TRUE(refused(said)) << said.toStdString();
    if (GetParam().overInstalled) {
        EXPECT_TRUE(said.contains("first frame")) << said.toStdString();
    } else {
        // The first-download screen tells why, in the damaged-content text
        // of the language the app runs in, never advising to reinstall.
        bool damaged = false;
        for (const UILanguage language : UILanguage::allCases()) {
            damaged = damaged
                || said.contains("downloading the content failed: "
                    + QByteArray::fromStdString(Copy::text("下载的内容不完整，请重试。", language)));
            EXPECT_FALSE(said.contains(
                QByteArray::fromStdString(Copy::text("内容资源不完整，请重新安装 pellowmar。", language))));
        }
        EXPECT_TRUE(damaged) << said.toStdString();
        EXPECT_FALSE(test::windowTitles(pid_t(app->processId())).isEmpty()) << "no window";
    }
    expectEndsBySigterm(*app);
    EXPECT_EQ(pointer(ContentLibrary::currentPointerName), installed);
    EXPECT_FALSE(pointer(ContentLibrary::stagedPointerName));
    EXPECT_FALSE(fs::exists(ContentLibrary(SharedStore(container())).storeFolder() / hostileVersion));
}

std::string pngOfZeros()
{
    return test::zeroPng(120000, 120000);
}
std::string progressiveJpeg()
{
    return test::emptyJpeg({30000, 30000});
}

INSTANTIATE_TEST_SUITE_P(Pictures, HostilePicturesInContent,
    testing::Values(HostileCase {"scenePngOfZerosFirstDownload", Place::scenePictures, pngOfZeros, false},
        HostileCase {"scenePngOfZerosOverInstalled", Place::scenePictures, pngOfZeros, true},
        HostileCase {"sceneJpegFirstDownload", Place::scenePictures, progressiveJpeg, false},
        HostileCase {"sceneJpegOverInstalled", Place::scenePictures, progressiveJpeg, true},
        HostileCase {"portraitJpegFirstDownload", Place::portraits, progressiveJpeg, false},
        HostileCase {"portraitJpegOverInstalled", Place::portraits, progressiveJpeg, true}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
