#include "platform/portable-update-framework.h"

#include "base/file.h"
#include "platform/app-process-control.h"
#include "platform/ed25519-signature.h"
#include "platform/portable-update-setup.h"
#include "tests/platform/ed25519-test-keys.h"
#include "tests/platform/loopback-http-server.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"
#include "updater/app-updater.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using Phase = AppUpdatePhase;

// Records the quit request and runs the relaunched program to see what it says.
class RecordingProcessControl : public AppProcessControl {
public:
    void requestQuit() override { ++quits; }
    bool relaunch(const QString& program) override
    {
        QProcess run;
        run.start(program, {});
        run.waitForFinished(10'000);
        relaunchOutput = run.readAllStandardOutput().trimmed().toStdString();
        return true;
    }
    int quits = 0;
    std::string relaunchOutput;
};

// What the program of an install says when it runs: its version.
std::string runProgram(const fs::path& program)
{
    QProcess run;
    run.start(QString::fromStdString(program.string()), {});
    if (!run.waitForFinished(10'000))
        return "did not run";
    return run.readAllStandardOutput().trimmed().toStdString();
}

void writeInstall(const fs::path& root, const std::string& version)
{
    fs::create_directories(root / "bin");
    writeFileAtomically(root / "bin/pellowmar", "#!/bin/sh\necho " + version + "\n");
    fs::permissions(root / "bin/pellowmar", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    writeFileAtomically(root / "share/version.txt", version);
}

// A portable archive as the packaging makes it: one top folder with the install.
std::string makeArchive(const test::TempDir& scratch, const std::string& version)
{
    const auto top = "pellowmar-" + version + "-Linux";
    writeInstall(scratch / "archive" / top, version);
    const auto archive = scratch / ("archive-" + version + ".tar.gz");
    const int status = QProcess::execute(QStringLiteral("tar"),
        { QStringLiteral("-czf"), QString::fromStdString(archive.string()), QStringLiteral("-C"),
            QString::fromStdString((scratch / "archive").string()), QString::fromStdString(top) });
    if (status != 0)
        throw std::runtime_error("tar failed");
    return readFile(archive);
}

struct FeedEntry {
    std::string version = "1.4.1";
    std::string build = "11";
    std::string platform = std::string(currentUpdatePlatform());
    std::int64_t size = 0;
    std::string url;
    std::string signature;
};

std::string feedJson(const std::vector<FeedEntry>& entries)
{
    std::string items;
    for (const auto& e : entries) {
        if (!items.empty())
            items += ",";
        items += R"({"version":")" + e.version + R"(","build":")" + e.build + R"(","channel":"","platform":")" + e.platform
            + R"(","size":)" + std::to_string(e.size) + R"(,"url":")" + e.url + R"(","signature":")" + e.signature + R"("})";
    }
    return R"({"items":[)" + items + "]}";
}

class PortableUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        writeInstall(installRoot, "1.4.0");
        archive = makeArchive(scratch, "1.4.1");
        server.put("/pellowmar-1.4.1.tar.gz", { QByteArray::fromStdString(archive), {} });
    }

    FeedEntry goodEntry() const
    {
        return FeedEntry { "1.4.1", "11", std::string(currentUpdatePlatform()), static_cast<std::int64_t>(archive.size()),
            server.url("/pellowmar-1.4.1.tar.gz").toStdString(), key.sign(archive) };
    }
    void serveFeed(const std::string& json) { server.put("/feed.json", { QByteArray::fromStdString(json), {} }); }

    // Starts an updater for the running 1.4.0 (build 10) over a portable framework.
    void startUpdater()
    {
        PortableUpdateConfig config;
        config.feedUrl = QUrl(server.url("/feed.json"));
        config.publicKey = key.publicKey();
        config.installRoot = installRoot;
        config.currentBuild = 10;
        config.automaticChecks = false;
        updater = std::make_unique<AppUpdater>(
            BuildInfo { { "PellowmarReleaseVersion", "1.4.0" }, { "CFBundleVersion", "10" },
                { "PellowmarDistributionBuild", "true" } },
            [this, config]() -> std::unique_ptr<UpdateFramework> {
                auto made = std::make_unique<PortableUpdateFramework>(config, process);
                framework = made.get();
                return made;
            });
        updater->start();
        ASSERT_TRUE(updater->started()) << updater->status().error.value_or("");
    }

    void expectNothingChanged()
    {
        EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
        EXPECT_FALSE(framework->hasReadyUpdate());
        EXPECT_FALSE(fs::exists(framework->stagingRoot()));
        EXPECT_FALSE(framework->installOnQuit());
        EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    }

    // First: the server's sockets need the application to exist.
    QCoreApplication& application = test::coreApplication();
    test::TempDir scratch;
    fs::path installRoot = scratch / "opt/pellowmar";
    test::Ed25519TestKey key;
    test::LoopbackHttpServer server;
    std::string archive;
    RecordingProcessControl process;
    std::unique_ptr<AppUpdater> updater;
    PortableUpdateFramework* framework = nullptr;
};

TEST_F(PortableUpdateTest, GoodUpdateInstallsOnQuitAndTheNewFolderRuns)
{
    serveFeed(feedJson({ goodEntry() }));
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(test::runUntil([&] { return !framework->sessionInProgress(); }));
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_EQ(updater->status().version, "1.4.1");
    EXPECT_EQ(updater->status().error, std::nullopt);
    // Downloaded and unpacked, but the running install is untouched until quit.
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");

    updater->installReadyUpdate();
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));
    EXPECT_EQ(updater->status().phase, Phase::installing);

    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(readFile(installRoot / "share/version.txt"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "1.4.1");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
}

TEST_F(PortableUpdateTest, AQuitWithoutRestartInstallsWithoutRelaunching)
{
    serveFeed(feedJson({ goodEntry() }));
    startUpdater();
    test::runTask(framework->runCycle(false));
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "");
}

struct Tampering {
    std::string name;
    std::function<void(FeedEntry&, test::LoopbackHttpServer&, const std::string& archive)> apply;
};
void PrintTo(const Tampering& t, std::ostream* out) { *out << t.name; }

class PortableUpdateRefusal : public PortableUpdateTest, public testing::WithParamInterface<Tampering> { };

TEST_P(PortableUpdateRefusal, RefusesTheDownloadAndChangesNothing)
{
    auto entry = goodEntry();
    GetParam().apply(entry, server, archive);
    serveFeed(feedJson({ entry }));
    startUpdater();
    test::runTask(framework->runCycle(true));
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().error, Copy::text("更新文件未通过校验，已丢弃。", UILanguage::current()));
    expectNothingChanged();
}

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateRefusal,
    testing::Values(
        Tampering { "signed by another key",
            [](FeedEntry& e, test::LoopbackHttpServer&, const std::string& archive) {
                e.signature = test::Ed25519TestKey().sign(archive);
            } },
        Tampering { "wrong signature",
            [](FeedEntry& e, test::LoopbackHttpServer&, const std::string&) {
                e.signature = test::Ed25519TestKey().sign("other bytes");
            } },
        Tampering { "announced size larger", [](FeedEntry& e, test::LoopbackHttpServer&, const std::string&) { e.size += 1; } },
        Tampering { "announced size smaller", [](FeedEntry& e, test::LoopbackHttpServer&, const std::string&) { e.size -= 1; } },
        Tampering { "truncated download",
            [](FeedEntry&, test::LoopbackHttpServer& server, const std::string& archive) {
                server.put("/pellowmar-1.4.1.tar.gz", { QByteArray::fromStdString(archive), static_cast<qsizetype>(archive.size() / 2) });
            } },
        Tampering { "archive replaced",
            [](FeedEntry&, test::LoopbackHttpServer& server, const std::string& archive) {
                auto changed = QByteArray::fromStdString(archive);
                changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
                server.put("/pellowmar-1.4.1.tar.gz", { changed, {} });
            } }),
    test::NamedByContent());

struct BadFeed {
    std::string name;
    std::function<std::string(const FeedEntry&)> feed;
};
void PrintTo(const BadFeed& f, std::ostream* out) { *out << f.name; }

class PortableUpdateBadFeed : public PortableUpdateTest, public testing::WithParamInterface<BadFeed> { };

TEST_P(PortableUpdateBadFeed, IsIgnoredWithoutAnyChange)
{
    serveFeed(GetParam().feed(goodEntry()));
    startUpdater();
    updater->checkForUpdates();
    ASSERT_TRUE(test::runUntil([&] { return !framework->sessionInProgress(); }));
    EXPECT_EQ(updater->status().phase, Phase::idle);
    EXPECT_EQ(updater->status().error, std::nullopt);
    EXPECT_EQ(server.hits("/pellowmar-1.4.1.tar.gz"), 0);
    expectNothingChanged();
}

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateBadFeed,
    testing::Values(BadFeed { "malformed", [](const FeedEntry&) { return std::string(R"({"items":[{"version":)"); } },
        BadFeed { "item without a size",
            [](const FeedEntry& e) {
                auto json = feedJson({ e });
                return json.replace(json.find("\"size\""), 6, "\"bytes\"");
            } },
        BadFeed { "too large",
            [](const FeedEntry& e) {
                auto json = feedJson({ e });
                return json.insert(1, R"("padding":")" + std::string(maximumUpdateFeedBytes, 'x') + R"(",)");
            } },
        BadFeed { "another platform",
            [](const FeedEntry& e) {
                auto other = e;
                other.platform = "windows-arm64";
                return feedJson({ other });
            } },
        BadFeed { "not newer", [](const FeedEntry& e) {
            auto old = e;
            old.build = "10";
            return feedJson({ old });
        } }),
    test::NamedByContent());

TEST_F(PortableUpdateTest, PlainHttpDownloadOffLoopbackIsRefused)
{
    auto entry = goodEntry();
    entry.url = "http://example.invalid/pellowmar-1.4.1.tar.gz";
    serveFeed(feedJson({ entry }));
    startUpdater();
    test::runTask(framework->runCycle(true));
    EXPECT_EQ(updater->status().phase, Phase::failed);
    expectNothingChanged();
}

TEST_F(PortableUpdateTest, AnUnreachableFeedFailsTheCycle)
{
    startUpdater();
    test::runTask(framework->runCycle(true));
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().error, Copy::text("无法连接更新服务，请稍后再试。", UILanguage::current()));
    expectNothingChanged();
}

TEST_F(PortableUpdateTest, NotAPortableInstallDoesNotStart)
{
    fs::remove(installRoot / "bin/pellowmar");
    PortableUpdateConfig config;
    config.feedUrl = QUrl(server.url("/feed.json"));
    config.publicKey = key.publicKey();
    config.installRoot = installRoot;
    AppUpdater local({ { "PellowmarReleaseVersion", "1.4.0" }, { "PellowmarDistributionBuild", "true" } },
        [&]() -> std::unique_ptr<UpdateFramework> { return std::make_unique<PortableUpdateFramework>(config, process); });
    local.start();
    EXPECT_FALSE(local.started());
    EXPECT_EQ(local.status().phase, Phase::failed);
    EXPECT_EQ(local.status().error, Copy::text("更新服务设置不完整。", UILanguage::current()));
}

class PortableUpdateKill : public PortableUpdateTest, public testing::WithParamInterface<PortableUpdateFramework::InstallStep> { };

TEST_P(PortableUpdateKill, DuringInstallationLeavesARunnableInstall)
{
    serveFeed(feedJson({ goodEntry() }));
    startUpdater();
    test::runTask(framework->runCycle(false));
    ASSERT_EQ(updater->status().phase, Phase::ready);
    const auto step = GetParam();
    framework->setInstallFault([step](PortableUpdateFramework::InstallStep at) {
        if (at == step)
            throw std::runtime_error("killed");
    });
    framework->installOnQuit();
    const bool exchanged = step == PortableUpdateFramework::InstallStep::exchanged;
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), exchanged ? "1.4.1" : "1.4.0");

    // The next start tidies what the interrupted install left beside it.
    updater.reset();
    startUpdater();
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), exchanged ? "1.4.1" : "1.4.0");
}

INSTANTIATE_TEST_SUITE_P(Steps, PortableUpdateKill,
    testing::Values(PortableUpdateFramework::InstallStep::unpackedChecked, PortableUpdateFramework::InstallStep::exchanged),
    [](const testing::TestParamInfo<PortableUpdateFramework::InstallStep>& info) {
        return info.param == PortableUpdateFramework::InstallStep::exchanged ? std::string("AfterTheExchange")
                                                                             : std::string("BeforeTheExchange");
    });

TEST(UpdateFeed, KeepsOnlyThisPlatformAndSaysWhy)
{
    std::vector<std::string> log;
    const auto items = parseUpdateFeed(
        R"({"items":[{"version":"1.4.1","build":"11","platform":"linux-x86_64","size":5,"url":"https://a/b","signature":"s"},
                     {"version":"1.4.2","build":"12","platform":"linux-aarch64","size":5,"url":"https://a/c","signature":"s"}]})",
        "linux-x86_64", log);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().item, (UpdateItem { "1.4.1", "11", "" }));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("linux-aarch64"), std::string::npos);

    log.clear();
    EXPECT_FALSE(parseUpdateFeed(R"({"items":[{"version":"1.4.1","build":11}]})", "linux-x86_64", log));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log.front().find("items[0].build"), std::string::npos) << log.front();
}

TEST(Ed25519, VerifiesOnlyTheSignerAndTheExactMessage)
{
    const test::Ed25519TestKey key;
    const auto signature = key.sign("archive bytes");
    EXPECT_TRUE(verifyEd25519(key.publicKey(), "archive bytes", signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), "archive bytes!", signature));
    EXPECT_FALSE(verifyEd25519(test::Ed25519TestKey().publicKey(), "archive bytes", signature));
    EXPECT_FALSE(verifyEd25519("not base64", "archive bytes", signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), "archive bytes", signature.substr(4)));
}

TEST(PortableInstall, IsTheFolderAboveTheProgramsBin)
{
    EXPECT_EQ(portableInstallRoot("/home/u/.local/opt/pellowmar/bin/pellowmar"), fs::path("/home/u/.local/opt/pellowmar"));
    EXPECT_EQ(portableInstallRoot("/home/u/.local/opt/pellowmar/bin/../bin/pellowmar"), fs::path("/home/u/.local/opt/pellowmar"));
}

TEST(UpdateUrls, HttpsOrLoopbackHttpOnly)
{
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("https://updates.example/feed.json")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://127.0.0.1:8080/feed.json")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://[::1]/feed.json")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://localhost/feed.json")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("http://updates.example/feed.json")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("file:///tmp/feed.json")));
}

} // namespace
} // namespace pellowmar
