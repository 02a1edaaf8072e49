/*
 * Runs the portable updater end to end against a loopback HTTP server and a test Ed25519 key. Each
 * fixture test installs 1.4.0 under a scratch home as a shell script that prints its version.
 * AppUpdater's prompt and process control only record. installOnQuit() plays the quit, and
 * restartAndCollectAlerts() plays the next launch, so the failed-install record and the staging
 * folder carry state from one updater to the next. Tables cover feeds, downloads, install folders
 * and refused starts. Free tests cover feed parsing, release messages, the signing script,
 * Ed25519, install roots and update URLs.
 */
#include "platform/portable-update-framework.h"

#include "base/file.h"
#include "platform/app-process-control.h"
#include "platform/ed25519-signature.h"
#include "platform/portable-install-contents.h"
#include "platform/portable-update-install-root.h"
#include "platform/portable-update-setup.h"
#include "platform/portable-update-signature.h"
#include "store/sha256-digest.h"
#include "tests/platform/ed25519-test-keys.h"
#include "tests/platform/loopback-http-server.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"
#include "updater/app-updater.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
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
    // Only counts: no quit happens, and tests call installOnQuit themselves to play it.
    void requestQuit() override { ++quits; }
    // Runs the program waiting up to ten seconds and keeps its trimmed output. That is the version
    // the install holds at that moment, so it shows whether the relaunch started the old or the
    // new one. It always reports success.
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
    // Gives "did not run" when the program does not finish within ten seconds; otherwise the
    // version line the script echoes.
    QProcess run;
    run.start(QString::fromStdString(program.string()), {});
    if (!run.waitForFinished(10'000))
        return "did not run";
    return run.readAllStandardOutput().trimmed().toStdString();
}

// A release as its archive's own release file names it.
struct Release {
    std::string version;
    std::string build;
    // Defaults to the platform the updater runs on, so a release matches unless a case names
    // another one.
    std::string platform = std::string(currentUpdatePlatform());
    // False leaves out the file list, which makes an install no later update may replace.
    bool listsItsFiles = true;
};

// Lists what `root` holds now as the archive's own files, as the packaging
// does as its last install step.
void writeArchiveFileList(const fs::path& root)
{
    // The list always names itself. Entries whose own status is a directory are left out, but a
    // link to a directory such as "programs" is listed, because symlink_status does not follow it.
    std::vector<std::string> files {std::string(archiveFileList)};
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!fs::is_directory(entry.symlink_status()))
            files.push_back(entry.path().lexically_relative(root).string());
    // Sorting and removing duplicates keeps the list file named once when an earlier list already
    // lies in root and the walk meets it too.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    std::string list;
    for (const auto& file : files)
        list += file + "\n";
    writeFileAtomically(root / archiveFileList, list);
}

void writeInstall(const fs::path& root, const Release& release)
{
    fs::create_directories(root / "bin");
    // The program is a shell script that echoes the version, so runProgram tells which install
    // lies in a folder.
    writeFileAtomically(root / "bin/pellowmar", "#!/bin/sh\necho " + release.version + "\n");
    // The owner gets read, write and execute; the group gets read and execute; others get nothing.
    fs::permissions(root / "bin/pellowmar", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    writeFileAtomically(root / "share/pellowmar/release.json",
        R"({"version": ")" + release.version + R"(", "build": ")" + release.build + R"(", "platform": ")"
            + release.platform + R"("})");
    // A relative link "programs" pointing at bin; it is listed as an archive entry, so its
    // becoming a folder later counts as a change.
    fs::create_directory_symlink("bin", root / "programs");
    if (release.listsItsFiles)
        writeArchiveFileList(root);
}

// A portable archive as the packaging makes it: one top folder with the install.
std::string makeArchive(const test::TempDir& scratch, const Release& release)
{
    // For example "pellowmar-1.4.1-" followed by the platform. Its archive is written beside it,
    // in the scratch folder.
    const auto top = "pellowmar-" + release.version + "-" + release.platform;
    writeInstall(scratch / "archive" / top, release);
    const auto archive = scratch / ("archive-" + top + ".tar.gz");
    // -C makes the archive hold a single top folder, as the packaging does. A nonzero tar exit
    // throws, so a case cannot go on with no archive.
    const int status = QProcess::execute(QStringLiteral("tar"),
        { QStringLiteral("-czf"), QString::fromStdString(archive.string()), QStringLiteral("-C"),
            QString::fromStdString((scratch / "archive").string()), QString::fromStdString(top) });
    if (status != 0)
        throw std::runtime_error("tar failed");
    // Gives the archive's bytes; their size and SHA-256 are what the feed item claims and signs.
    return readFile(archive);
}

// Builds the feed by concatenation, without JSON escaping, so the values used here hold no quote
// or backslash.
std::string feedJson(const std::vector<UpdateFeedItem>& entries)
{
    std::string items;
    for (const auto& e : entries) {
        if (!items.empty())
            items += ",";
        // Each item carries version, build, channel, platform, size, sha256, url and
        // releaseSignature, in that order.
        items += R"({"version":")" + e.item.displayVersion + R"(","build":")" + e.item.buildString + R"(","channel":")"
            + e.item.channel + R"(","platform":")" + e.platform + R"(","size":)" + std::to_string(e.size)
            + R"(,"sha256":")" + e.sha256 + R"(","url":")" + e.url + R"(","releaseSignature":")" + e.releaseSignature
            + R"("})";
    }
    return R"({"items":[)" + items + "]}";
}

// The feed item of an archive, its claims signed with `key`.
UpdateFeedItem signedItem(const test::Ed25519TestKey& key, const std::string& archive, const Release& release,
    const std::string& channel, const QString& url)
{
    UpdateFeedItem entry;
    entry.item = UpdateItem { release.version, release.build, channel };
    entry.platform = release.platform;
    // Size and digest are taken from the bytes actually served, so the item's claims hold unless a
    // case changes them afterwards.
    entry.size = static_cast<std::int64_t>(archive.size());
    entry.sha256 = sha256Hex(archive);
    entry.url = url.toStdString();
    // The signature covers releaseMessage, whose lines name version, build, channel, platform,
    // size and sha256 but not url. Changing any of those fields after signing breaks it, while
    // changing url does not. The values used here always form a message, so the dereference holds.
    entry.releaseSignature = key.sign(*releaseMessage(entry));
    return entry;
}

// What the question about a downloaded update was asked with, and its answer.
struct RecordingPrompt {
    std::vector<PortableUpdateQuestion> questions;
    std::function<void(bool)> answer;

    // Each question is recorded, and only the latest reply is kept. A test answers by calling
    // answer; no answer leaves the question open.
    PortableUpdatePrompt prompt()
    {
        return [this](const PortableUpdateQuestion& question, std::function<void(bool)> reply) {
            questions.push_back(question);
            answer = std::move(reply);
        };
    }
};

// The running app is 1.4.0 (build 10), installed as the installer does it in
// the home folder of the test.
class PortableUpdateTest : public testing::Test {
public:
    // Matches the BuildInfo and currentBuild of 10 that startUpdater passes, so the running app
    // and the install agree on being 1.4.0 build 10.
    void SetUp() override
    {
        writeInstall(installRoot, { "1.4.0", "10" });
        writeInstallMarker(installRoot);
    }

    // Serves the archive of a release and gives its bytes and address.
    std::pair<std::string, QString> publish(const Release& release)
    {
        // The path depends only on version and platform, so publishing the same release again
        // replaces its served bytes.
        const auto bytes = makeArchive(scratch, release);
        const auto path = "/pellowmar-" + release.version + "-" + release.platform + ".tar.gz";
        server.put(path, { QByteArray::fromStdString(bytes), {} });
        return { bytes, server.url(path) };
    }
    // Signs with the fixture's key. An empty channel is the default channel, which the feed cases
    // compare beta items against.
    UpdateFeedItem published(const Release& release, const std::string& channel = {})
    {
        const auto [bytes, url] = publish(release);
        return signedItem(key, bytes, release, channel, url);
    }

protected:
    void serveFeed(const std::string& json) { server.put("/feed.json", { QByteArray::fromStdString(json), {} }); }

    // Automatic checks are off, so only check() or runCycle() fetch anything, and the loopback
    // feed URL is plain http.
    PortableUpdateConfig config() const
    {
        PortableUpdateConfig made;
        made.feedUrl = QUrl(server.url("/feed.json"));
        made.publicKey = key.publicKey();
        made.installRoot = installRoot;
        made.home = home;
        made.currentBuild = 10;
        made.automaticChecks = false;
        return made;
    }

    // The factory copies the config and records the framework it builds in this->framework. That
    // pointer is set only when AppUpdater calls the factory, so it follows each new start.
    void startUpdater(PortableUpdateConfig made)
    {
        made.prompt = prompt.prompt();
        updater = std::make_unique<AppUpdater>(
            BuildInfo { { "PellowmarReleaseVersion", "1.4.0" }, { "CFBundleVersion", "10" },
                { "PellowmarDistributionBuild", "true" } },
            [this, made]() -> std::unique_ptr<UpdateFramework> {
                auto framework = std::make_unique<PortableUpdateFramework>(made, process);
                this->framework = framework.get();
                return framework;
            });
        updater->start();
    }
    // Asserts that the updater started, printing its status error when it did not.
    void startUpdater()
    {
        startUpdater(config());
        ASSERT_TRUE(updater->started()) << updater->status().error.value_or("");
    }
    // Starts the app's updater again, as the next launch does, and gives the
    // alerts it shows while the launch settles.
    std::vector<std::pair<std::string, std::string>> restartAndCollectAlerts() { return restartAndCollectAlerts(config()); }
    // The old updater goes before the new one is built, as at a real relaunch. The presenter is
    // set only after start() returns, so the alerts collected are those shown while drainEvents
    // runs the queued work.
    std::vector<std::pair<std::string, std::string>> restartAndCollectAlerts(PortableUpdateConfig made)
    {
        updater.reset();
        startUpdater(std::move(made));
        std::vector<std::pair<std::string, std::string>> alerts;
        updater->setAlertPresenter([&alerts](const std::string& message, const std::string& informative) {
            alerts.emplace_back(message, informative);
        });
        test::drainEvents();
        return alerts;
    }
    // Returns once the framework's session has ended, whatever its outcome; callers read the phase
    // afterwards.
    void check()
    {
        updater->checkForUpdates();
        ASSERT_TRUE(test::runUntil([&] { return !framework->sessionInProgress(); }));
    }

    // Calls installOnQuit itself and checks the program again afterwards, so "nothing ready" is
    // tested by an actual quit and not only by a flag.
    void expectNothingChanged()
    {
        EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
        EXPECT_FALSE(framework->hasReadyUpdate());
        EXPECT_FALSE(fs::exists(framework->stagingRoot()));
        EXPECT_FALSE(framework->installOnQuit());
        EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
        EXPECT_TRUE(prompt.questions.empty());
    }

    // First: the server's sockets need the application to exist.
    QCoreApplication& application = test::coreApplication();
    test::TempDir scratch;
    // Declared after scratch so that scratch exists when this path is built; installRoot depends
    // on home the same way.
    fs::path home = scratch / "home";
    fs::path installRoot = home / ".local/opt/pellowmar";
    test::Ed25519TestKey key;
    test::LoopbackHttpServer server;
    RecordingProcessControl process;
    RecordingPrompt prompt;
    std::unique_ptr<AppUpdater> updater;
    // Points at the framework inside the updater, and is reset by each start.
    PortableUpdateFramework* framework = nullptr;
};

TEST_F(PortableUpdateTest, ACheckAsksAndRestartingInstallsTheNewVersion)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    // A check goes as far as a ready update: downloaded, checked and unpacked into staging, with
    // the question asked.
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_EQ(updater->status().version, "1.4.1");
    EXPECT_EQ(updater->status().error, std::nullopt);
    // Downloaded and unpacked, but the running install is untouched until quit.
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    ASSERT_EQ(prompt.questions.size(), 1u);
    EXPECT_EQ(prompt.questions[0].updateVersion, "1.4.1");
    EXPECT_EQ(prompt.questions[0].currentVersion, "1.4.0");
    EXPECT_EQ(process.quits, 0);

    // True means restart now. The quit is requested through the event loop, hence the wait for
    // quits to become 1.
    prompt.answer(true);
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));
    EXPECT_EQ(updater->status().phase, Phase::installing);

    // installOnQuit plays the quit: it exchanges the install, and the relaunch it makes runs the
    // new program, which prints 1.4.1.
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "1.4.1");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
    // The new version is an install of ours too, so the next update may replace it.
    const auto refusal = installRootRefusal(installRoot, home);
    EXPECT_FALSE(refusal.has_value()) << refusal->reason;
}

TEST_F(PortableUpdateTest, AnInstallReachedThroughALinkIsReplacedWhereItLies)
{
    // The install lies elsewhere; the folder the app runs from links to it.
    const auto real = scratch / "apps/pellowmar";
    fs::create_directories(real.parent_path());
    // The real install moves away, and the old path becomes a link to it.
    fs::rename(installRoot, real);
    fs::create_directory_symlink(real, installRoot);
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    ASSERT_EQ(updater->status().phase, Phase::ready);

    EXPECT_TRUE(framework->installOnQuit());
    // After the exchange the path the app runs from is still the link, and the new version lies at
    // the link's target.
    EXPECT_TRUE(fs::is_symlink(installRoot)) << "the link was exchanged instead of the install";
    EXPECT_EQ(runProgram(real / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
}

// The alerts "update could not complete" with their informative text, as the
// updater shows them.
using Alerts = std::vector<std::pair<std::string, std::string>>;

// Title and informative text, each through Copy::text for the current UI language, so the
// comparison holds in any language the tests run under.
Alerts installFailedAlert()
{
    return { { Copy::text("更新未完成", UILanguage::current()),
        Copy::text("无法安装更新，当前版本保持不变。", UILanguage::current()) } };
}

// The text of an update refused by what the install folder at `root` holds
// beside the app's own.
std::string foreignEntriesText(const fs::path& root, const std::vector<std::string>& entries, bool more = false)
{
    // The folder is named as resolvedInstallRoot gives it, so a root reached through a link is
    // named by its target.
    return Copy {UILanguage::current()}.updateBlockedByForeignEntries(resolvedInstallRoot(root).string(), entries, more);
}

// The text of a start refused because the folder is no install of the app's. It is passed through
// Copy::text wherever it is compared.
const char* notAnInstallText = "pellowmar 不在自己的安装文件夹中运行，无法自动更新。请用安装脚本重新安装。";

TEST_F(PortableUpdateTest, AnInstallThatFailsAtQuitIsToldOnceAndTheSameReleaseCanBeTriedAgain)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    const auto archive = "/pellowmar-1.4.1-" + std::string(currentUpdatePlatform()) + ".tar.gz";
    startUpdater();
    check();
    ASSERT_EQ(updater->status().phase, Phase::ready);
    // False means later: the update stays ready and is installed at the next quit.
    prompt.answer(false);
    // Every install step throws, so the quit's install fails at its first step.
    framework->setInstallFault([](PortableUpdateFramework::InstallStep) { throw std::runtime_error("no room left"); });
    EXPECT_FALSE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    // A plain quit starts nothing.
    EXPECT_EQ(process.relaunchOutput, "");

    // The first start after the failure shows the alert once, with phase failed, the version that
    // failed, and the alert's text as the status error.
    EXPECT_EQ(restartAndCollectAlerts(), installFailedAlert());
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().version, "1.4.1");
    EXPECT_EQ(updater->status().error, installFailedAlert()[0].second);
    // Told once: the start after that is an ordinary one.
    EXPECT_EQ(restartAndCollectAlerts(), Alerts {});
    EXPECT_EQ(updater->status().phase, Phase::idle);
    EXPECT_FALSE(fs::exists(framework->failedInstallRecord()));

    // The same release is offered again, and this time it installs.
    const int fetched = server.hits(archive);
    check();
    EXPECT_EQ(server.hits(archive), fetched + 1);
    ASSERT_EQ(updater->status().phase, Phase::ready);
    prompt.answer(true);
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "1.4.1");
}

// The user pressed "Restart to Update" and the install failed: the version
// that ran comes back, and tells why when it starts.
TEST_F(PortableUpdateTest, ARestartWhoseInstallFailsStartsTheRunningVersionAgainWhichTellsWhy)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    prompt.answer(true);
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));
    // The fault is set after the restart answer but before the quit's install. The install
    // therefore fails with a relaunch already asked for, and the relaunch starts the 1.4.0 that is
    // still in place.
    framework->setInstallFault([](PortableUpdateFramework::InstallStep) { throw std::runtime_error("no room left"); });
    EXPECT_FALSE(framework->installOnQuit());
    EXPECT_EQ(process.relaunchOutput, "1.4.0");
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));

    EXPECT_EQ(restartAndCollectAlerts(), installFailedAlert());
    EXPECT_EQ(restartAndCollectAlerts(), Alerts {});
}

// Whatever is in the record's place that is not a record of a failed install
// (text that does not parse, a FIFO, an empty folder) is dropped without a
// word, and the start neither waits on it nor fails.
TEST_F(PortableUpdateTest, ARecordThatCannotBeReadIsDroppedWithoutWaiting)
{
    // A framework built only to learn where the record lies; it is gone before any updater starts.
    const auto record = [this] {
        PortableUpdateFramework probe(config(), process);
        return probe.failedInstallRecord();
    }();
    // A single line is not a record: it is dropped silently.
    writeFileAtomically(record, "1.4.1\n");
    EXPECT_EQ(restartAndCollectAlerts(), Alerts {});
    EXPECT_FALSE(fs::exists(record));

    // A folder where the record belongs is removed as well.
    fs::create_directory(record);
    EXPECT_EQ(restartAndCollectAlerts(), Alerts {});
    EXPECT_FALSE(fs::exists(record));

    {
        // FifoTrap puts a FIFO at the record's path. heldAReader() false means nobody opened it
        // for reading, so the start never blocked on it.
        const test::FifoTrap fifo(record);
        EXPECT_EQ(restartAndCollectAlerts(), Alerts {});
        EXPECT_TRUE(updater->started());
        EXPECT_FALSE(fifo.heldAReader());
    }
    // symlink_status also catches a dangling link, so nothing at all is left at the path.
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
}

TEST_F(PortableUpdateTest, LaterKeepsTheUpdateReadyAndAskingAgainDoesNotInstallAtOnce)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    prompt.answer(false);
    EXPECT_EQ(updater->status().phase, Phase::ready);

    // Checking again asks again, nothing quits; the restart button while the
    // question is open does not ask twice.
    updater->checkForUpdates();
    updater->installReadyUpdate();
    EXPECT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(process.quits, 0);
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");

    // A quit installs it without starting it.
    prompt.answer(false);
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "");
}

TEST_F(PortableUpdateTest, ABackgroundCheckAsksNothingAndTheUpdateInstallsOnQuit)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    // False means a background cycle: it asks nothing, yet still leaves the update ready for the
    // quit.
    test::runTask(framework->runCycle(false));
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_TRUE(prompt.questions.empty());
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(process.relaunchOutput, "");
}

// What a check makes of a feed: the version that becomes ready, if any, or
// the text of a failed check.
struct Outcome {
    // Set only when an update is expected to become ready and install.
    std::optional<std::string> ready;
    Phase phase = Phase::idle;
    std::optional<std::string> error;
};
// The three outcomes a feed can lead to: nothing offered, a version ready, or a failed check with
// a text given untranslated.
Outcome noUpdate() { return { std::nullopt, Phase::idle, std::nullopt }; }
Outcome readyWith(std::string version) { return { std::move(version), Phase::ready, std::nullopt }; }
Outcome failedWith(std::string error) { return { std::nullopt, Phase::failed, std::move(error) }; }

struct FeedCase {
    std::string name;
    std::function<std::string(PortableUpdateTest&)> feed;
    Outcome outcome;
};
void PrintTo(const FeedCase& c, std::ostream* out) { *out << c.name; }

class PortableUpdateFeed : public PortableUpdateTest, public testing::WithParamInterface<FeedCase> { };

// The feed is served before the updater starts, and each case builds it from the fixture's key and
// server.
TEST_P(PortableUpdateFeed, OffersOnlyTheNewestItemItMayInstall)
{
    const auto& expected = GetParam().outcome;
    serveFeed(GetParam().feed(*this));
    startUpdater();
    check();
    EXPECT_EQ(updater->status().phase, expected.phase);
    // The expected error is translated the same way as the updater's own texts.
    EXPECT_EQ(updater->status().error,
        expected.error ? std::optional(Copy::text(*expected.error, UILanguage::current())) : std::nullopt);
    // Ready cases must also install; the others must not fetch any archive.
    if (expected.ready) {
        EXPECT_EQ(updater->status().version, expected.ready);
        EXPECT_TRUE(framework->installOnQuit());
        EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), *expected.ready);
    } else {
        // Nothing but the feed was even asked for.
        EXPECT_EQ(server.totalHits(), server.hits("/feed.json"));
        expectNothingChanged();
    }
}

// The version and build are changed after signing, so the claims no longer match the signature.
UpdateFeedItem relabelled(UpdateFeedItem entry, const std::string& version, const std::string& build)
{
    entry.item.displayVersion = version;
    entry.item.buildString = build;
    return entry;
}

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateFeed,
    testing::Values(
        FeedCase { "bad newest item with a good older one",
            [](PortableUpdateTest& t) {
                // The newest item is signed with a fresh key unknown to the app. It is passed
                // over, and the older item signed with the fixture's key becomes ready.
                auto newest = t.published({ "1.4.2", "12" });
                newest.releaseSignature = test::Ed25519TestKey().sign(*releaseMessage(newest));
                return feedJson({ newest, t.published({ "1.4.1", "11" }) });
            },
            readyWith("1.4.1") },
        FeedCase { "newest item malformed with a good older one",
            [](PortableUpdateTest& t) {
                // The first "sha256" key belongs to the newest item, since it is listed first.
                // Eight characters cover the key with its quotes, so that item loses its digest
                // and the parser drops it.
                auto json = feedJson({ t.published({ "1.4.2", "12" }), t.published({ "1.4.1", "11" }) });
                return json.replace(json.find("\"sha256\""), 8, "\"digest\"");
            },
            readyWith("1.4.1") },
        FeedCase { "rollback: an older signed archive relabelled newer",
            [](PortableUpdateTest& t) { return feedJson({ relabelled(t.published({ "1.0.0", "5" }), "9.9.9", "99") }); },
            noUpdate() },
        FeedCase { "relabelled version",
            [](PortableUpdateTest& t) { return feedJson({ relabelled(t.published({ "2.0.0", "20" }), "3.0.0", "30") }); },
            noUpdate() },
        FeedCase { "channel push: a beta to a user of final releases",
            [](PortableUpdateTest& t) { return feedJson({ t.published({ "1.5.0-beta.1", "12" }, "beta") }); },
            noUpdate() },
        FeedCase { "channel push: a beta relabelled into the default channel",
            [](PortableUpdateTest& t) {
                // Clearing the channel after signing breaks the signature, so a beta cannot pass
                // as a default-channel item.
                auto beta = t.published({ "1.5.0-beta.1", "12" }, "beta");
                beta.item.channel.clear();
                return feedJson({ beta });
            },
            noUpdate() },
        FeedCase { "size lie in the feed",
            [](PortableUpdateTest& t) {
                // A size one byte short of the signed one breaks the signature; the item is
                // ignored rather than failing the check.
                auto entry = t.published({ "2.0.0", "20" });
                entry.size -= 1;
                return feedJson({ entry });
            },
            noUpdate() },
        FeedCase { "build not newer",
            [](PortableUpdateTest& t) { return feedJson({ t.published({ "2.0.0", "10" }) }); },
            noUpdate() },
        FeedCase { "older version with a larger build",
            [](PortableUpdateTest& t) { return feedJson({ t.published({ "1.0.0", "12" }) }); },
            failedWith("更新版本不适用于当前 App。") },
        FeedCase { "another platform",
            [](PortableUpdateTest& t) { return feedJson({ t.published({ "2.0.0", "20", "linux-riscv64" }) }); },
            noUpdate() },
        FeedCase { "malformed feed", [](PortableUpdateTest&) { return std::string(R"({"items":[{"version":)"); },
            noUpdate() },
        FeedCase { "too large",
            [](PortableUpdateTest& t) {
                // Inserted after the opening brace, a padding string of maximumUpdateFeedBytes
                // characters puts the feed over the limit before any item is read.
                auto json = feedJson({ t.published({ "2.0.0", "20" }) });
                return json.insert(1, R"("padding":")" + std::string(maximumUpdateFeedBytes, 'x') + R"(",)");
            },
            noUpdate() }),
    test::NamedByContent());

// A download the signature vouched for and the check then refused: the
// archive of one release, signed as another, served as it is or otherwise.
struct DownloadCase {
    std::string name;
    // The release the served archive really holds.
    Release archive;
    // The release the feed item's signed claims name; size and digest are still those of the
    // archive's bytes.
    Release signedAs;
    // What the server sends in place of the archive's bytes, if anything else.
    std::function<test::LoopbackHttpServer::Resource(const QByteArray& archive)> served;
    // Where the feed says the archive is, when not where it is served.
    std::optional<std::string> url;
    // Untranslated text that the status error must equal after Copy::text.
    std::string error;
};
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.name; }

class PortableUpdateDownload : public PortableUpdateTest, public testing::WithParamInterface<DownloadCase> { };

TEST_P(PortableUpdateDownload, IsDiscardedAndChangesNothing)
{
    const auto& c = GetParam();
    // The signature is honest about the bytes but may name another release. Each case then varies
    // what is served or where the item points.
    const auto [bytes, url] = publish(c.archive);
    auto entry = signedItem(key, bytes, c.signedAs, {}, url);
    // The served path is taken back from the URL, so the replacement lands exactly where the feed
    // points.
    if (c.served)
        server.put(QUrl(url).path().toStdString(), c.served(QByteArray::fromStdString(bytes)));
    if (c.url)
        entry.url = *c.url;
    serveFeed(feedJson({ entry }));
    startUpdater();
    check();
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().error, Copy::text(c.error, UILanguage::current()));
    expectNothingChanged();
}

// The first text is for downloads whose bytes fail the checks; the second is for archives whose
// bytes match but whose content the install step refuses.
const char* discarded = "更新文件未通过校验，已丢弃。";
const char* notInstalled = "无法安装更新，当前版本保持不变。";
// The release signed and served by most download cases.
const Release next { "1.4.1", "11" };

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateDownload,
    testing::Values(
        DownloadCase { "size lie: the server sends more than was signed", next, next,
            [](const QByteArray& archive) { return test::LoopbackHttpServer::Resource { archive + QByteArray(4096, 'x'), {} }; },
            std::nullopt, discarded },
        DownloadCase { "truncated download", next, next,
            [](const QByteArray& archive) { return test::LoopbackHttpServer::Resource { archive, archive.size() / 2 }; },
            std::nullopt, discarded },
        DownloadCase { "archive replaced by bytes of the same size", next, next,
            [](const QByteArray& archive) {
                auto changed = archive;
                // Flips one bit in the middle byte, keeping the size the signature names while
                // changing the digest.
                changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x20);
                return test::LoopbackHttpServer::Resource { changed, {} };
            },
            std::nullopt, discarded },
        DownloadCase { "plain http off the loopback host", next, next, {},
            "http://example.invalid/pellowmar-1.4.1.tar.gz", discarded },
        DownloadCase { "rollback signed by mistake: the 1.0.0 archive signed as 1.4.1", { "1.0.0", "5" }, next, {},
            std::nullopt, notInstalled },
        DownloadCase { "an archive of another platform signed as ours", { "1.4.1", "11", "linux-riscv64" }, next, {},
            std::nullopt, notInstalled },
        DownloadCase { "an archive that does not list its files, so that no later update could replace it",
            { "1.4.1", "11", std::string(currentUpdatePlatform()), false }, next, {}, std::nullopt, notInstalled }),
    test::NamedByContent());

// An install folder and whether an update may replace it.
struct RootCase {
    std::string name;
    // Makes the folder below the test's scratch folder (home is scratch/home)
    // and gives it.
    std::function<fs::path(const fs::path& scratch, const fs::path& home)> root;
    // Most folders are to be refused, so accepted cases say false explicitly.
    bool refused = true;
    // Where XDG_DATA_HOME puts the data folder, below the scratch folder; the
    // usual place when empty.
    std::string dataHome = {};
};
void PrintTo(const RootCase& c, std::ostream* out) { *out << c.name; }

class InstallRoot : public testing::TestWithParam<RootCase> { };

TEST_P(InstallRoot, IsReplacedOnlyWhenItIsAMarkedInstallOfOurs)
{
    const test::TempDir scratch;
    const auto home = scratch / "home";
    // A keyring under the home's data folder, so that a root containing it holds the person's
    // data.
    fs::create_directories(home / ".local/share/keyrings");
    // XDG_DATA_HOME is set for every case: the home's usual data folder, or a folder below scratch
    // that the case names.
    const test::ScopedEnv dataHome("XDG_DATA_HOME",
        GetParam().dataHome.empty() ? (home / ".local/share").string() : (scratch / GetParam().dataHome).string());
    const auto root = GetParam().root(scratch.path(), home);
    const auto refusal = installRootRefusal(root, home);
    // Prints the refusal's reason, or "accepted", when the expectation fails.
    EXPECT_EQ(refusal.has_value(), GetParam().refused) << (refusal ? refusal->reason : "accepted");
}

// A folder marked as an install that holds nothing else of its archive's.
fs::path marked(const fs::path& folder)
{
    // The marker is written before the list, so the list names the marker along with itself.
    fs::create_directories(folder);
    writeInstallMarker(folder);
    writeArchiveFileList(folder);
    return folder;
}

// An install of ours at `folder` as the installer leaves it, with `change`
// made to it afterwards.
std::function<fs::path(const fs::path&, const fs::path&)> installWith(std::function<void(const fs::path&)> change)
{
    // The list is written by writeInstall before the marker exists, so the marker is not among the
    // listed files; change then alters the finished install.
    return [change](const fs::path&, const fs::path& home) {
        const auto root = home / ".local/opt/pellowmar";
        writeInstall(root, {"1.4.0", "10"});
        writeInstallMarker(root);
        change(root);
        return root;
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, InstallRoot,
    testing::Values(
        RootCase { "the installer's folder", [](auto&, auto& home) { return marked(home / ".local/opt/pellowmar"); },
            false },
        RootCase { "a marked folder elsewhere", [](auto& scratch, auto&) { return marked(scratch / "apps/pellowmar"); },
            false },
        RootCase { "the folder above ~/.local/bin", [](auto&, auto& home) { return home / ".local"; } },
        RootCase { "~/.local, even marked", [](auto&, auto& home) { return marked(home / ".local"); } },
        RootCase { "the data folder, even marked", [](auto&, auto& home) { return marked(home / ".local/share"); } },
        RootCase { "the settings folder, even marked", [](auto&, auto& home) { return marked(home / ".config"); } },
        RootCase { "the cache folder, even marked", [](auto&, auto& home) { return marked(home / ".cache"); } },
        RootCase { "~/.local/bin, even marked", [](auto&, auto& home) { return marked(home / ".local/bin"); } },
        RootCase { "the data folder the environment names, even marked",
            [](auto& scratch, auto&) { return marked(scratch / "apps/data"); }, true, "apps/data" },
        RootCase { "a folder holding the data folder the environment names, even marked",
            [](auto& scratch, auto&) { return marked(scratch / "apps"); }, true, "apps/data" },
        RootCase { "the data folder the environment names, through a link",
            [](auto& scratch, auto&) {
                // The data folder named by the environment is marked, and a link to it is what
                // gets checked.
                marked(scratch / "apps/data");
                fs::create_directory_symlink(scratch / "apps/data", scratch / "data-link");
                return scratch / "data-link";
            },
            true, "apps/data" },
        RootCase { "an install inside the data folder",
            [](auto&, auto& home) { return marked(home / ".local/share/pellowmar"); }, false },
        RootCase { "the home folder, even marked", [](auto&, auto& home) { return marked(home); } },
        RootCase { "a parent of the home folder, even marked", [](auto& scratch, auto&) { return marked(scratch); } },
        RootCase { "the home folder through a link",
            [](auto& scratch, auto& home) {
                // Marks the home folder and checks it through a link beside it.
                marked(home);
                fs::create_directory_symlink(home, scratch / "link");
                return scratch / "link";
            } },
        RootCase { "the home folder written with a trailing separator",
            [](auto&, auto& home) { return fs::path(marked(home).string() + "/"); } },
        RootCase { "no marker", [](auto&, auto& home) { return home / ".local/opt/pellowmar"; } },
        RootCase { "an install as the installer leaves it", installWith([](const fs::path&) {}), false },
        RootCase { "an install that lost files of its archive",
            installWith([](const fs::path& root) { fs::remove_all(root / "bin"); }), false },
        RootCase { "an install holding a file its archive did not put there",
            installWith([](const fs::path& root) { writeFileAtomically(root / "notes.txt", "mine"); }) },
        RootCase { "an install holding one in a folder of its archive",
            installWith([](const fs::path& root) { writeFileAtomically(root / "share/other/tool.so", "x"); }) },
        RootCase { "an install holding an empty folder its archive did not put there",
            installWith([](const fs::path& root) { fs::create_directories(root / "cache"); }) },
        RootCase { "an install where a file of its archive became a folder",
            installWith([](const fs::path& root) {
                // A listed file replaced by a folder of the same name.
                fs::remove(root / "share/pellowmar/release.json");
                fs::create_directories(root / "share/pellowmar/release.json");
            }) },
        RootCase { "an install where a link of its archive became a folder",
            installWith([](const fs::path& root) {
                // The listed link replaced by a real folder of the same name.
                fs::remove(root / "programs");
                fs::create_directories(root / "programs");
            }) },
        RootCase { "an install without the list of its archive's files",
            installWith([](const fs::path& root) { fs::remove(root / archiveFileList); }) },
        RootCase { "an install whose list is a link",
            installWith([](const fs::path& root) {
                // The list is moved into share and replaced by a link to it, and the moved list
                // gains its new path, so only its being a link can refuse it.
                fs::rename(root / archiveFileList, root / "share/list");
                fs::create_symlink(root / "share/list", root / archiveFileList);
                std::ofstream(root / "share/list", std::ios::app) << "share/list\n";
            }) },
        RootCase { "an install whose list names a path outside it",
            installWith([](const fs::path& root) {
                // The list names a path above the install, and that path really exists there.
                std::ofstream(root / archiveFileList, std::ios::app) << "../other\n";
                writeFileAtomically(root.parent_path() / "other", "another program");
            }) },
        RootCase { "~/.local/opt marked, with other programs in it",
            [](auto&, auto& home) {
                // ~/.local/opt itself holds an install and a marker, next to another program's
                // folder.
                const auto opt = home / ".local/opt";
                writeInstall(opt, {"1.4.0", "10"});
                writeInstallMarker(opt);
                writeFileAtomically(opt / "editor/bin/editor", "another program");
                return opt;
            } },
        RootCase { "the marker of another app",
            [](auto&, auto& home) {
                // A marker file that is present but carries another app's identifier.
                writeFileAtomically(home / "opt/x" / installMarkerName, "dev.example.other\n");
                return home / "opt/x";
            } },
        RootCase { "the marker is a link",
            [](auto& scratch, auto& home) {
                // The marker's real file lies outside the folder, and the folder holds only a link
                // to it.
                writeInstallMarker(scratch);
                fs::create_directories(home / "opt/x");
                fs::create_symlink(scratch / installMarkerName, home / "opt/x" / installMarkerName);
                return home / "opt/x";
            } },
        RootCase { "a relative folder", [](auto&, auto&) { return fs::path("opt/pellowmar"); } },
        RootCase { "the root folder", [](auto&, auto&) { return fs::path("/"); } },
        RootCase { "a folder right under the root", [](auto&, auto&) { return fs::path("/opt"); } },
        RootCase { "a system folder", [](auto&, auto&) { return fs::path("/usr/local"); } },
        RootCase { "a folder inside a system folder", [](auto&, auto&) { return fs::path("/usr/lib/pellowmar"); } }),
    test::NamedByContent());

// A FIFO where the install marker belongs is no marker, and is not waited on.
TEST(InstallMarker, AFifoInItsPlaceIsNoMarker)
{
    const test::TempDir scratch;
    const auto root = scratch / "home/opt/pellowmar";
    // FifoTrap puts a FIFO where the marker would be.
    const test::FifoTrap fifo(root / installMarkerName);
    EXPECT_TRUE(installRootRefusal(root, scratch / "home").has_value());
    // Nobody opened the FIFO for reading, so the check did not block on it.
    EXPECT_FALSE(fifo.heldAReader());
}

// A folder the app runs from that an update would have replaced whole with
// someone else's entries in it, what the start says about it, and what stays.
struct ForeignRootCase {
    std::string name;
    // Makes the folder, with the install in it, and gives it.
    std::function<fs::path(const fs::path& home)> root;
    // Adds what is not the app's.
    std::function<void(const fs::path& root)> add;
    // What stays, relative to the folder.
    std::vector<fs::path> kept;
    // The text the start refuses with: the entries it names, or none for the
    // folder that is no install of the app's at all.
    std::optional<std::vector<std::string>> named;
    // True when more entries than the text names lie in the folder; the text then names three of
    // them.
    bool more = false;
};
void PrintTo(const ForeignRootCase& c, std::ostream* out) { *out << c.name; }

class PortableUpdateForeignRoot : public PortableUpdateTest, public testing::WithParamInterface<ForeignRootCase> { };

TEST_P(PortableUpdateForeignRoot, RefusesToStartSaysWhyAndDeletesNothing)
{
    const auto& c = GetParam();
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    // The case builds the folder and adds what is not the app's before the updater starts on it.
    const auto root = c.root(home);
    c.add(root);
    auto made = config();
    made.installRoot = root;
    startUpdater(made);
    // Asking for a check on an updater that refused to start must still fetch nothing.
    updater->checkForUpdates();

    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().phase, Phase::failed);
    if (c.more) {
        // Three of them, in order, whichever the walk met first.
        std::vector<std::string> texts;
        // Five entries and three named means ten possible texts, each leaving out two entries and
        // keeping the others in kept's order; the error must be one of them.
        for (std::size_t skip1 = 0; skip1 < c.kept.size(); ++skip1)
            for (std::size_t skip2 = skip1 + 1; skip2 < c.kept.size(); ++skip2) {
                std::vector<std::string> three;
                for (std::size_t i = 0; i < c.kept.size(); ++i)
                    if (i != skip1 && i != skip2)
                        three.push_back(c.kept[i].string());
                texts.push_back(foreignEntriesText(root, three, true));
            }
        EXPECT_NE(std::find(texts.begin(), texts.end(), updater->status().error.value_or("")), texts.end())
            << updater->status().error.value_or("");
    } else {
        EXPECT_EQ(updater->status().error,
            c.named ? foreignEntriesText(root, *c.named) : Copy::text(notAnInstallText, UILanguage::current()));
    }
    // The refusal comes before any network use: not even the feed was asked for.
    EXPECT_EQ(server.hits("/feed.json"), 0);
    // symlink_status, so a link counts as kept even if its target were gone.
    for (const auto& kept : c.kept)
        EXPECT_TRUE(fs::exists(fs::symlink_status(root / kept))) << kept;
    // The install the updater refused still runs.
    EXPECT_EQ(runProgram(root / "bin/pellowmar"), "1.4.0");
}

// The test's install, as the installer leaves it under ~/.local/opt.
fs::path installerFolder(const fs::path& home) { return home / ".local/opt/pellowmar"; }

// Another install at `relative`, marked or not.
std::function<fs::path(const fs::path&)> installAt(const fs::path& relative, bool marker)
{
    // Writes a 1.4.0 install with its file list at the given place under home, and adds the marker
    // only when asked.
    return [=](const fs::path& home) {
        const auto root = home / relative;
        writeInstall(root, { "1.4.0", "10" });
        if (marker)
            writeInstallMarker(root);
        return root;
    };
}

// Each name becomes a file whose content is no file of the app's; names may contain folders.
std::function<void(const fs::path&)> files(std::vector<std::string> names)
{
    return [names](const fs::path& root) {
        for (const auto& name : names)
            writeFileAtomically(root / name, "not the app's");
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateForeignRoot,
    testing::Values(
        // A distribution build run from ~/.local/bin, as users did: the folder
        // above it holds the user's data.
        ForeignRootCase { "the folder above ~/.local/bin", installAt(".local", false),
            files({ "share/keyrings/login.keyring" }), { "share/keyrings/login.keyring" }, std::nullopt },
        // The app as it was unpacked, run before it was installed.
        ForeignRootCase { "an unpacked archive", installAt("Downloads/pellowmar-1.4.0-linux-x86_64", false),
            files({ "notes.txt" }), { "notes.txt" }, std::nullopt },
        // Its own install, from before installs listed their files: nothing
        // in it can be told as the app's.
        ForeignRootCase { "an install from before the list of its files", installerFolder,
            [](const fs::path& root) {
                // Without the list nothing in the folder can be told as the app's, so the start
                // refuses it as no install at all rather than naming notes.txt.
                fs::remove(root / archiveFileList);
                writeFileAtomically(root / "notes.txt", "not the app's");
            },
            { "notes.txt" }, std::nullopt },
        // The marker planted in ~/.local/opt, where other programs are kept
        // too: the folder calls itself the app's, so what else it holds is
        // named.
        ForeignRootCase { "a marked ~/.local/opt that keeps other programs", installAt(".local/opt", true),
            files({ "editor/bin/editor" }), { "editor/bin/editor" }, std::vector<std::string> { "editor/" } },
        ForeignRootCase { "the install with a file of the person's", installerFolder, files({ "notes.txt" }),
            { "notes.txt" }, std::vector<std::string> { "notes.txt" } },
        ForeignRootCase { "the install with a file manager's .directory and a note", installerFolder,
            files({ "notes.txt", ".directory" }), { "notes.txt", ".directory" },
            std::vector<std::string> { ".directory", "notes.txt" } },
        ForeignRootCase { "the install with an empty folder",
            installerFolder, [](const fs::path& root) { fs::create_directory(root / "cache"); }, { "cache" },
            std::vector<std::string> { "cache/" } },
        ForeignRootCase { "the install with a link", installerFolder,
            [](const fs::path& root) { fs::create_symlink("/etc/hostname", root / "latest"); }, { "latest" },
            std::vector<std::string> { "latest" } },
        ForeignRootCase { "the install with a file in a folder of its archive", installerFolder,
            files({ "share/pellowmar/theme.css" }), { "share/pellowmar/theme.css" },
            std::vector<std::string> { "share/pellowmar/theme.css" } },
        ForeignRootCase { "the install with more than three entries", installerFolder,
            files({ "e1", "e2", "e3", "e4", "e5" }), { "e1", "e2", "e3", "e4", "e5" }, std::nullopt, true },
        ForeignRootCase { "the install with a line feed and an escape in a name", installerFolder,
            files({ "two\nlines\x1b[0m" }), { "two\nlines\x1b[0m" },
            std::vector<std::string> { "two\uFFFDlines\uFFFD[0m" } }),
    test::NamedByContent());

// The alert that tells, at a start, that the update the last quit was to
// install was refused by what its install folder held.
Alerts foreignEntriesAlert(const fs::path& root, const std::vector<std::string>& entries)
{
    // The same title as the install-failed alert, with the foreign-entries text as its informative
    // text.
    return { { Copy::text("更新未完成", UILanguage::current()), foreignEntriesText(root, entries) } };
}

TEST_F(PortableUpdateTest, AFileThatCameIntoTheInstallAfterTheStartStopsTheInstallAndStays)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    const auto archive = "/pellowmar-1.4.1-" + std::string(currentUpdatePlatform()) + ".tar.gz";
    startUpdater();
    // A background cycle, so no question is open when the file arrives.
    test::runTask(framework->runCycle(false));
    ASSERT_EQ(updater->status().phase, Phase::ready);
    // The file arrives after the update became ready, so it is found only at the quit.
    writeFileAtomically(installRoot / "notes.txt", "mine");

    // The install is refused at the quit; the file stays and the staging folder is removed.
    EXPECT_FALSE(framework->installOnQuit());
    EXPECT_EQ(readFile(installRoot / "notes.txt"), "mine");
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));

    // The next start tells why the update was not installed, and that it
    // cannot update itself until the file is moved out.
    EXPECT_EQ(restartAndCollectAlerts(), foreignEntriesAlert(installRoot, { "notes.txt" }));
    // The refusal stands while the file is there: the updater does not start, and its status error
    // is the same text the alert showed.
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().error, foreignEntriesText(installRoot, { "notes.txt" }));
    EXPECT_EQ(readFile(installRoot / "notes.txt"), "mine");
    // The alert is shown once; the start after that says nothing, though it still cannot update.
    EXPECT_EQ(restartAndCollectAlerts(), Alerts {});

    // Moved out, a check starts the updater and downloads the same release
    // again, which installs.
    fs::rename(installRoot / "notes.txt", home / "notes.txt");
    // Once the file is moved out, a check starts the updater and fetches the same release again.
    const int fetched = server.hits(archive);
    check();
    EXPECT_TRUE(updater->started());
    EXPECT_EQ(server.hits(archive), fetched + 1);
    EXPECT_EQ(updater->status().phase, Phase::ready);
    EXPECT_TRUE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.1");
    EXPECT_EQ(readFile(home / "notes.txt"), "mine");
}

// "Restart to Update" while a file of the person's and a file manager's
// .directory lie in the install: the install is refused at the quit, the
// running version starts again, and that start tells why, though it cannot
// update itself either.
TEST_F(PortableUpdateTest, ARestartRefusedByWhatTheInstallHoldsIsToldAtTheStartItLeadsTo)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    ASSERT_EQ(updater->status().phase, Phase::ready);
    // Both files arrive while the update is ready, before the restart answer.
    writeFileAtomically(installRoot / "notes.txt", "mine");
    writeFileAtomically(installRoot / ".directory", "[Desktop Entry]\nIcon=folder-blue\n");
    prompt.answer(true);
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));

    EXPECT_FALSE(framework->installOnQuit());
    // The refused install still relaunches, and what runs is the 1.4.0 left in place.
    EXPECT_EQ(process.relaunchOutput, "1.4.0");
    EXPECT_EQ(readFile(installRoot / "notes.txt"), "mine");
    EXPECT_EQ(readFile(installRoot / ".directory"), "[Desktop Entry]\nIcon=folder-blue\n");

    // The names are listed sorted: .directory before notes.txt.
    EXPECT_EQ(restartAndCollectAlerts(), foreignEntriesAlert(installRoot, { ".directory", "notes.txt" }));
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().version, "1.4.1");
    EXPECT_EQ(updater->status().error, foreignEntriesText(installRoot, { ".directory", "notes.txt" }));
}

// What else keeps the start after a failed install from updating, and what
// it says about that.
struct NextStartCase {
    std::string name;
    // Changes the next start's config, or the install, so that the start is refused for its own
    // reason.
    std::function<void(PortableUpdateConfig& made)> change;
    // The status error the refused start must show, built from the install root when it names
    // entries.
    std::function<std::string(const fs::path& installRoot)> refusal;
};
void PrintTo(const NextStartCase& c, std::ostream* out) { *out << c.name; }

class PortableUpdateNextStart : public PortableUpdateTest, public testing::WithParamInterface<NextStartCase> { };

TEST_P(PortableUpdateNextStart, ThatRefusesStillTellsTheFailedInstall)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    check();
    ASSERT_EQ(updater->status().phase, Phase::ready);
    prompt.answer(true);
    ASSERT_TRUE(test::runUntil([&] { return process.quits == 1; }));
    framework->setInstallFault([](PortableUpdateFramework::InstallStep) { throw std::runtime_error("no room left"); });
    EXPECT_FALSE(framework->installOnQuit());

    auto made = config();
    // The change comes after the failed quit, so both the failure and the new refusal meet at the
    // same start.
    GetParam().change(made);
    EXPECT_EQ(restartAndCollectAlerts(made), installFailedAlert());
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().version, "1.4.1");
    // The alert is about the failed install, while the status error carries the start's own
    // refusal.
    EXPECT_EQ(updater->status().error, GetParam().refusal(installRoot));
    // Both are told once; the start after that shows no alert.
    EXPECT_EQ(restartAndCollectAlerts(made), Alerts {});
}

std::function<std::string(const fs::path&)> sourceText(const char* source)
{
    // Translates a fixed source text, ignoring the root.
    return [source](const fs::path&) { return Copy::text(source, UILanguage::current()); };
}

INSTANTIATE_TEST_SUITE_P(Cases, PortableUpdateNextStart,
    testing::Values(
        NextStartCase { "an update key that is no key", [](auto& made) { made.publicKey = "bm90IGEga2V5"; },
            sourceText("更新服务设置不完整。") },
        NextStartCase { "a feed that is not https",
            [](auto& made) { made.feedUrl = QUrl("http://updates.example/feed.json"); },
            sourceText("更新服务设置不完整。") },
        NextStartCase { "an install that lost its marker",
            [](auto& made) { fs::remove(made.installRoot / installMarkerName); }, sourceText(notAnInstallText) },
        NextStartCase { "a file of the person's in the install",
            [](auto& made) { writeFileAtomically(made.installRoot / "notes.txt", "mine"); },
            [](const fs::path& root) { return foreignEntriesText(root, { "notes.txt" }); } }),
    test::NamedByContent());

TEST_F(PortableUpdateTest, AnInstallThatLostItsMarkerBeforeTheQuitStaysAsItIs)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    test::runTask(framework->runCycle(false));
    ASSERT_EQ(updater->status().phase, Phase::ready);
    // The marker is removed after the update became ready, so the quit refuses an install it can
    // no longer call the app's.
    fs::remove(installRoot / installMarkerName);
    EXPECT_FALSE(framework->installOnQuit());
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), "1.4.0");
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
}

TEST_F(PortableUpdateTest, AnUnreachableFeedFailsTheCycle)
{
    startUpdater();
    // No feed was put on the server, so the request gets a 404; true means the cycle the user
    // asked for.
    test::runTask(framework->runCycle(true));
    EXPECT_EQ(updater->status().phase, Phase::failed);
    EXPECT_EQ(updater->status().error, Copy::text("无法连接更新服务，请稍后再试。", UILanguage::current()));
    expectNothingChanged();
}

TEST_F(PortableUpdateTest, AKeyThatIsNotAnEd25519KeyDoesNotStart)
{
    auto made = config();
    // A value that is no Ed25519 key; the updater refuses to start with the set-up-incomplete
    // text.
    made.publicKey = "bm90IGEga2V5";
    startUpdater(made);
    EXPECT_FALSE(updater->started());
    EXPECT_EQ(updater->status().error, Copy::text("更新服务设置不完整。", UILanguage::current()));
}

class PortableUpdateKill : public PortableUpdateTest, public testing::WithParamInterface<PortableUpdateFramework::InstallStep> { };

TEST_P(PortableUpdateKill, DuringInstallationLeavesARunnableInstall)
{
    serveFeed(feedJson({ published({ "1.4.1", "11" }) }));
    startUpdater();
    test::runTask(framework->runCycle(false));
    ASSERT_EQ(updater->status().phase, Phase::ready);
    const auto step = GetParam();
    // The fault throws only at the chosen step, as a process killed there would stop.
    framework->setInstallFault([step](PortableUpdateFramework::InstallStep at) {
        if (at == step)
            throw std::runtime_error("killed");
    });
    // Its result does not matter here, only what the interrupted install leaves.
    framework->installOnQuit();
    // A kill after the exchange leaves the new version in place, and a kill before it leaves the
    // old one; either way the program runs.
    const bool exchanged = step == PortableUpdateFramework::InstallStep::exchanged;
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), exchanged ? "1.4.1" : "1.4.0");

    // The next start tidies what the interrupted install left beside it.
    updater.reset();
    // A fresh start removes the staging folder the interrupted install left, and leaves the
    // running version as it was.
    startUpdater();
    EXPECT_FALSE(fs::exists(framework->stagingRoot()));
    EXPECT_EQ(runProgram(installRoot / "bin/pellowmar"), exchanged ? "1.4.1" : "1.4.0");
}

INSTANTIATE_TEST_SUITE_P(Steps, PortableUpdateKill,
    testing::Values(PortableUpdateFramework::InstallStep::unpackedChecked, PortableUpdateFramework::InstallStep::exchanged),
    [](const testing::TestParamInfo<PortableUpdateFramework::InstallStep>& info) {
        // Test names say whether the kill came before or after the exchange.
        return info.param == PortableUpdateFramework::InstallStep::exchanged ? std::string("AfterTheExchange")
                                                                             : std::string("BeforeTheExchange");
    });

TEST(UpdateFeed, KeepsTheWellFormedItemsOfThisPlatformAndSaysWhy)
{
    const std::string digest(64, 'a');
    std::vector<std::string> log;
    // Four items for linux-x86_64. The first is whole; an extra "signature" field does no harm.
    // The second is for another platform, the third gives its build as a number, and the fourth
    // lacks sha256 and releaseSignature.
    const auto items = parseUpdateFeed(R"({"items":[
        {"version":"1.4.1","build":"11","platform":"linux-x86_64","size":5,"sha256":")" + digest
            + R"(","url":"https://a/b","releaseSignature":"s","signature":"old"},
        {"version":"1.4.2","build":"12","platform":"linux-aarch64","size":5,"sha256":")" + digest
            + R"(","url":"https://a/c","releaseSignature":"s"},
        {"version":"1.4.3","build":13,"platform":"linux-x86_64"},
        {"version":"1.4.4","build":"14","platform":"linux-x86_64","size":5,"url":"https://a/d","signature":"old"}]})",
        "linux-x86_64", log);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    // The kept item has no channel field, so its channel is empty.
    EXPECT_EQ(items->front().item, (UpdateItem { "1.4.1", "11", "" }));
    // One log line for each dropped item, in feed order, each naming where the item failed.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_NE(log[0].find("linux-aarch64"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("items[2].build"), std::string::npos) << log[1];
    // An item of the format from before release signatures.
    EXPECT_NE(log[2].find("items[3].sha256"), std::string::npos) << log[2];
}

TEST(ReleaseMessage, IsTheDocumentedLinesAndRefusesClaimsThatBreakThem)
{
    UpdateFeedItem entry;
    entry.item = UpdateItem { "1.5.0-rc.1", "42", "rc" };
    entry.platform = "linux-x86_64";
    entry.size = 1234;
    entry.sha256 = std::string(64, 'f');
    // The signed message: a format line, then one key=value line per claim, each ending in a line
    // feed.
    EXPECT_EQ(releaseMessage(entry),
        "pellowmar-update-1\nversion=1.5.0-rc.1\nbuild=42\nchannel=rc\nplatform=linux-x86_64\nsize=1234\nsha256="
            + entry.sha256 + "\n");
    // A build holding a line feed could forge a channel line of its own, so no message is made for
    // it.
    entry.item.buildString = "42\nchannel=";
    EXPECT_EQ(releaseMessage(entry), std::nullopt);
}

// The publisher's side: the item the signing script prints is one the app
// accepts, and it still carries the archive signature earlier versions check.
TEST(SignUpdateScript, PrintsAnItemTheAppAccepts)
{
    const test::TempDir scratch;
    const test::Ed25519TestKey key;
    const auto archive = makeArchive(scratch, { "1.5.0-rc.1", "42" });
    writeFileAtomically(scratch / "archive.tar.gz", archive);
    writeFileAtomically(scratch / "key.pem", key.privateKeyPem());
    QProcess sign;
    // Runs the packaging script with the archive, channel, archive URL and private key; it prints
    // one feed item on stdout.
    sign.start(QStringLiteral("sh"),
        { QStringLiteral(PELLOWMAR_SOURCE_DIR "/packaging/sign-update.sh"),
            QString::fromStdString((scratch / "archive.tar.gz").string()), QStringLiteral("rc"),
            QStringLiteral("https://updates.example/pellowmar-1.5.0-rc.1.tar.gz"),
            QString::fromStdString((scratch / "key.pem").string()) });
    ASSERT_TRUE(sign.waitForFinished(30'000));
    ASSERT_EQ(sign.exitCode(), 0) << sign.readAllStandardError().toStdString();
    const auto item = sign.readAllStandardOutput().trimmed().toStdString();

    std::vector<std::string> log;
    // Parsed as a one-item feed for this platform; the item must survive the same checks as any
    // feed item.
    const auto items = parseUpdateFeed(R"({"items":[)" + item + "]}", currentUpdatePlatform(), log);
    ASSERT_TRUE(items && items->size() == 1u) << item;
    const auto& entry = items->front();
    EXPECT_EQ(entry.item, (UpdateItem { "1.5.0-rc.1", "42", "rc" }));
    EXPECT_EQ(entry.size, static_cast<std::int64_t>(archive.size()));
    EXPECT_EQ(entry.sha256, sha256Hex(archive));
    EXPECT_TRUE(hasValidReleaseSignature(entry, key.publicKey()));
    // A fresh key must not verify it, so the check really depends on the signing key.
    EXPECT_FALSE(hasValidReleaseSignature(entry, test::Ed25519TestKey().publicKey()));
    // Thirteen characters skip the key and the opening quote. 88 characters are the base64 of a
    // 64-byte Ed25519 signature over the archive's own bytes.
    const auto oldSignature = item.substr(item.find(R"("signature":")") + 13, 88);
    EXPECT_TRUE(verifyEd25519(key.publicKey(), archive, oldSignature));
}

TEST(Ed25519, VerifiesOnlyTheSignerAndTheExactMessage)
{
    const test::Ed25519TestKey key;
    const auto signature = key.sign("archive bytes");
    EXPECT_TRUE(verifyEd25519(key.publicKey(), "archive bytes", signature));
    EXPECT_FALSE(verifyEd25519(key.publicKey(), "archive bytes!", signature));
    EXPECT_FALSE(verifyEd25519(test::Ed25519TestKey().publicKey(), "archive bytes", signature));
    EXPECT_FALSE(verifyEd25519("not base64", "archive bytes", signature));
    // Dropping four characters leaves a signature too short to verify.
    EXPECT_FALSE(verifyEd25519(key.publicKey(), "archive bytes", signature.substr(4)));
}

TEST(PortableInstall, IsTheFolderAboveTheProgramsBin)
{
    EXPECT_EQ(portableInstallRoot("/home/u/.local/opt/pellowmar/bin/pellowmar"), fs::path("/home/u/.local/opt/pellowmar"));
    // A ".." step is folded before the folder above bin is taken.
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
