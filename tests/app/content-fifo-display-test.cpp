// The app started over an installed content version in which someone put a
// FIFO where pictures belong: every performer's portrait, every sprite sheet
// or every scene picture. Nothing ever writes to those FIFOs. Each is a
// damaged picture: the start goes on to the main window's first frame (over
// the damaged version's pictures, or, when no performer's sprites load, over
// the version downloaded again), no reader waits on a FIFO, and SIGTERM ends
// the app through its quit path with status 0.
#include "base/file.h"
#include "base/json.h"
#include "content-store/content-library.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <memory>
#include <vector>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The pictures of one kind in a version folder.
using PictureKind = std::vector<fs::path> (*)(const fs::path& version);

std::vector<fs::path> spriteFolders(const fs::path& version)
{
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(version))
        if (entry.is_directory() && fs::exists(entry.path() / "manifest.json"))
            folders.push_back(entry.path());
    return folders;
}

std::vector<fs::path> portraits(const fs::path& version)
{
    std::vector<fs::path> found;
    for (const fs::path& folder : spriteFolders(version))
        if (fs::exists(folder / "portrait.png"))
            found.push_back(folder / "portrait.png");
    return found;
}

std::vector<fs::path> spriteSheets(const fs::path& version)
{
    std::vector<fs::path> found;
    for (const fs::path& folder : spriteFolders(version)) {
        const Json manifest = parseJson(readFile(folder / "manifest.json"));
        found.push_back(folder / manifest.at("sprite_sheet_alpha").get<std::string>());
    }
    return found;
}

std::vector<fs::path> scenePictures(const fs::path& version)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(version / "Design"))
        if (entry.is_regular_file())
            found.push_back(entry.path());
    return found;
}

struct FifoCase {
    const char* name;
    PictureKind pictures;
};
void PrintTo(const FifoCase& c, std::ostream* out) { *out << c.name; }

class FifoInContent : public test::AppUser, public testing::TestWithParam<FifoCase> {
protected:
    void SetUp() override
    {
        PELLOWMAR_REQUIRE_DEMO_CONTENT("site/v1/manifest.json");
        const fs::path site = test::demoContent("site");
        test::FakeContentService::Options options;
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        service.emplace(site, options);
        programs.environment.insert(
            QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service->endpoint()));
        programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
    }

    // Starts the app and waits for the first frame of its main window over
    // the model; the error output it wrote meanwhile.
    QByteArray startToFirstFrame(QProcess*& app)
    {
        return startUntil(app, [](const QByteArray& said) { return said.contains("first frame"); }, 120s);
    }

    fs::path liveVersion() const
    {
        const ContentLibrary library {SharedStore(container())};
        const auto version = library.readPointer(ContentLibrary::currentPointerName);
        return version ? library.storeFolder() / *version : fs::path();
    }

    std::optional<test::FakeContentService> service;
};

TEST_P(FifoInContent, TheStartGoesOnAndSigtermEndsTheAppWithStatusZero)
{
    // A first start installs the content.
    QProcess* first = nullptr;
    const QByteArray installing = startToFirstFrame(first);
    ASSERT_TRUE(installing.contains("first frame")) << installing.toStdString();
    expectEndsBySigterm(*first);
    const fs::path version = liveVersion();
    ASSERT_FALSE(version.empty());

    std::vector<std::unique_ptr<test::FifoTrap>> traps;
    for (const fs::path& picture : GetParam().pictures(version)) {
        fs::remove(picture);
        // A reader that waits on a FIFO is let go after a while, so that a
        // regression fails the test rather than hanging it.
        traps.push_back(std::make_unique<test::FifoTrap>(picture, 45s));
    }
    ASSERT_FALSE(traps.empty());

    QProcess* app = nullptr;
    const QByteArray said = startToFirstFrame(app);
    EXPECT_TRUE(said.contains("first frame")) << said.toStdString();
    EXPECT_TRUE(said.contains("window shown")) << said.toStdString();
    expectEndsBySigterm(*app);
    for (const auto& trap : traps)
        EXPECT_FALSE(trap->heldAReader()) << trap->path();
}

INSTANTIATE_TEST_SUITE_P(Pictures, FifoInContent,
    testing::Values(FifoCase {"portraits", portraits}, FifoCase {"sprite_sheets", spriteSheets},
        FifoCase {"scene_pictures", scenePictures}),
    [](const testing::TestParamInfo<FifoCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
