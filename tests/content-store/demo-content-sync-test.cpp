// The demo content version, published in the content service's layout and
// served by scripts/content-service.sh, downloaded by the content library as a
// first download: the version the run command plays meets the client that
// installs it, through the server that run uses.
#include "base/file.h"
#include "content-store/content-library.h"
#include "content/version-index.h"
#include "content/content-catalog-loading.h"
#include "content/performer.h"
#include "stage/cast-loading.h"
#include "tests/support/async-test.h"
#include "tests/support/child-processes.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/temp-dir.h"
#include "tools/demo-content/demo-publication.h"
#include "tools/demo-content/demo-version.h"

#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

// The published demo version the test run made (see CMakeLists.txt), or, when
// the program runs by itself, one made here.
struct DemoSite {
    test::TempDir dir;
    fs::path site;

    DemoSite()
    {
        const char* made = std::getenv("PELLOWMAR_DEMO_CONTENT");
        if (made && fs::exists(fs::path(made) / "site/v1/manifest.json")) {
            site = fs::path(made) / "site";
        } else {
            demo::generateDemoContent(dir / "version");
            demo::publishDemoContent(dir / "version", dir / "site");
            site = dir / "site";
        }
    }
};

// The origin scripts/content-service.sh prints once it serves `site` from a
// process `programs` owns; empty when the script did not start. On two busy
// cores Python can take over ten seconds to come up, so the wait is long.
std::string serve(test::ChildProcesses& programs, const fs::path& site)
{
    QProcess& script = programs.start(
        {QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"), QString::fromStdString(site.string())});
    if (!script.waitForStarted() || !script.waitForReadyRead(60000))
        return {};
    return QString::fromUtf8(script.readLine()).trimmed().toStdString();
}

TEST(DemoContentSync, AFirstDownloadOfTheDemoVersionPlaysEveryChosenPerformer)
{
    static int argc = 1;
    static char name[] = "content-store-demo-tests";
    static char* argv[] = {name, nullptr};
    const QGuiApplication app(argc, argv);
    const DemoSite demo;
    test::ChildProcesses bash(QStringLiteral("bash"));
    const std::string origin = serve(bash, demo.site);
    ASSERT_FALSE(origin.empty());
    test::TempDir container;
    ContentLibrary library(SharedStore(container.path()), ContentRemote(origin, test::testContentKey()));
    const std::string preferred = Performer::builtIn().back().id;
    const auto validate = [](const VersionIndex& version, const Performer& performer) {
        loadCastOnly(version, std::set<std::string> {performer.id});
    };

    const auto installed = test::runTask(library.sync(preferred, true, validate, {}), std::chrono::minutes(2));
    ASSERT_TRUE(installed);
    EXPECT_EQ(library.readPointer(ContentLibrary::currentPointerName), installed);
    const auto live = library.launchHousekeeping();
    ASSERT_TRUE(live);
    EXPECT_TRUE(library.isComplete(live->folder));
    const std::vector<Performer> playable = playablePerformers(live->folder);
    EXPECT_EQ(playable.size(), Performer::builtIn().size());
    for (const Performer& performer : playable)
        EXPECT_EQ(library.hasCompleteFiles(performer, live->folder), performer.id == preferred) << performer.id;

    // Another performer of the live version is added on demand.
    const Performer& other = playable.front();
    EXPECT_EQ(test::runTask(library.installPerformer(other, {}, validate), std::chrono::minutes(2))->folder(),
        live->folder);
    EXPECT_TRUE(library.hasCompleteFiles(other, live->folder));
}

} // namespace
} // namespace pellowmar
