// The app over a served content version at every limit it reads content
// within: "catalog.json" and "performer-directory.json" at their size limits,
// the starting performer's sprite sheet and scene pictures at their pixel
// budgets. Its first download checks that version, its start reads it; while
// they do, the app's event loop answers: a second start is answered, and
// SIGTERM or Ctrl+Q ends the app with status 0, whatever reading, parsing or
// decoding is under way. What a quit leaves halfway the next start tidies.
// Then each shape of a JSON text at its limit, a version of its own each: the
// home page comes up over the ones within the shape every text is held to,
// and the install check refuses the others, in a first download and in an
// update, while the app goes on; SIGTERM ends it with status 0 either way.
// How long each takes is the app benchmark's (scripts/bench-app.sh --burden);
// the bounds here only end a broken run.
#include "content-store/content-library.h"
#include "store/shared-store.h"
#include "tests/app/app-user.h"
#include "tests/support/case-name.h"
#include "tests/support/demo-content-folder.h"
#include "tests/support/eventually.h"
#include "tests/support/fake-content-service.h"
#include "tests/support/temp-dir.h"
#include "tools/demo-content/demo-burden.h"
#include "tools/demo-content/demo-publication.h"
#include "tests/support/demo-content-required.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The performer a first start chooses: the first of the demo directory.
constexpr const char* starting = "mira";

void sigterm(QProcess& app) { ::kill(pid_t(app.processId()), SIGTERM); }

// Ctrl+Q in the app's window, as a person presses it.
void ctrlQ(QProcess& app)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                QString::number(app.processId())});
    ASSERT_TRUE(search.waitForFinished(30000));
    const QByteArray window = search.readAllStandardOutput().split('\n').value(0).trimmed();
    ASSERT_FALSE(window.isEmpty()) << "the app shows no window";
    QProcess key;
    key.start(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                             QString::fromLatin1(window), QStringLiteral("key"),
                                             QStringLiteral("ctrl+q")});
    ASSERT_TRUE(key.waitForFinished(30000));
}

class ContentAtEveryLimit : public test::AppUser {
protected:
    // Makes the content with `burdens` and serves it; false without the
    // demo content. Each call makes and serves a version of its own.
    bool serve(std::vector<demo::Burden> burdens = {demo::Burden::catalog, demo::Burden::directory,
                   demo::Burden::sheet, demo::Burden::scenes})
    {
        const fs::path demo = test::demoContent();
        if (demo.empty() || !fs::exists(demo / "version/catalog.json"))
            return false;
        const fs::path made = work / ("made-" + std::to_string(++made_));
        fs::create_directories(made);
        fs::copy(demo / "version", made / "version", fs::copy_options::recursive);
        for (const demo::Burden burden : burdens)
            demo::burdenDemoContent(made / "version", burden, starting);
        demo::publishDemoContent(made / "version", made / "site");
        test::FakeContentService::Options options;
        options.key = QByteArray::fromHex(PELLOWMAR_CONTENT_KEY_HEX).toStdString();
        service.reset();
        service.emplace(made / "site", options);
        programs.environment.insert(
            QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), QString::fromStdString(service->endpoint()));
        programs.environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
        return true;
    }

    // Starts the app and waits until its start's phase log names `phase`;
    // what it wrote on its error output meanwhile.
    QByteArray startUntil(QProcess*& app, const char* phase)
    {
        app = &programs.start({});
        return readUntil(*app, phase);
    }

    static QByteArray readUntil(QProcess& app, const char* phase)
    {
        QByteArray said;
        const auto deadline = std::chrono::steady_clock::now() + 240s;
        while (!said.contains(phase) && app.state() != QProcess::NotRunning
            && std::chrono::steady_clock::now() < deadline) {
            app.waitForReadyRead(100);
            said += app.readAllStandardError();
        }
        return said;
    }

    // Asks the app to end with `ask` and expects it to end through its quit
    // path with status 0.
    static void expectEnds(QProcess& app, const std::function<void()>& ask)
    {
        ask();
        ASSERT_TRUE(app.waitForFinished(30000)) << "the app did not end";
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal";
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    }

    // Installs the content: a first start to its first frame, then a quit.
    void install()
    {
        QProcess* first = nullptr;
        const QByteArray said = startUntil(first, "first frame");
        ASSERT_TRUE(said.contains("first frame")) << said.toStdString();
        expectEnds(*first, [first] { sigterm(*first); });
    }

    std::vector<fs::path> stagingFolders() const
    {
        std::vector<fs::path> found;
        std::error_code error;
        for (const auto& entry :
            fs::directory_iterator(ContentLibrary(SharedStore(container())).stagingParent(), error))
            found.push_back(entry.path());
        return found;
    }

    test::TempDir work;
    std::optional<test::FakeContentService> service;

private:
    int made_ = 0;
};

class StartAtEveryLimit : public ContentAtEveryLimit, public testing::Test { };

TEST_F(StartAtEveryLimit, ShowsItsWindowAnswersASecondStartAndEndsWithStatusZero)
{
    PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
    ASSERT_TRUE(serve());
    install();
    if (HasFatalFailure())
        return;

    // While the start reads the installed content, a second start hands its
    // request over and ends.
    QProcess* app = nullptr;
    QByteArray said = startUntil(app, "content reading");
    ASSERT_TRUE(said.contains("content reading")) << said.toStdString();
    QProcess second;
    second.setProcessEnvironment(programs.environment);
    second.start(QStringLiteral(PELLOWMAR_APP), {});
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second start was not answered";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    said += readUntil(*app, "first frame");
    EXPECT_TRUE(said.contains("window shown")) << said.toStdString();
    EXPECT_TRUE(said.contains("first frame")) << said.toStdString();
    expectEnds(*app, [app] { sigterm(*app); });
}

// Quits at the moments work on the content is under way.
struct QuitCase {
    const char* name;
    // Whether the content is installed first, or the quit comes during the
    // first download.
    bool installed;
    // The start's phase the quit waits for.
    const char* phase;
    void (*ask)(QProcess&);
};
void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitAtEveryLimit : public ContentAtEveryLimit, public testing::TestWithParam<QuitCase> { };

TEST_P(QuitAtEveryLimit, EndsWithStatusZeroAndTheNextStartComesUp)
{
    const QuitCase& c = GetParam();
    PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
    ASSERT_TRUE(serve());
    if (c.installed) {
        install();
        if (HasFatalFailure())
            return;
    }
    QProcess* app = nullptr;
    const QByteArray said = startUntil(app, c.phase);
    ASSERT_TRUE(said.contains(c.phase)) << said.toStdString();
    expectEnds(*app, [&] { c.ask(*app); });

    // The next start tidies what the quit left and comes up.
    QProcess* next = nullptr;
    const QByteArray again = startUntil(next, "first frame");
    EXPECT_TRUE(again.contains("first frame")) << again.toStdString();
    EXPECT_EQ(stagingFolders(), std::vector<fs::path>());
    expectEnds(*next, [next] { sigterm(*next); });
}

// A JSON text at its limits: its file at its size limit, in one shape.
struct JsonShapeCase {
    const char* name;
    demo::Burden burden;
    // Whether the text is within the shape every text is held to, so that
    // the version goes live; else the install check refuses it.
    bool within;
};
void PrintTo(const JsonShapeCase& c, std::ostream* out) { *out << c.name; }

class JsonShapeAtItsLimit : public ContentAtEveryLimit, public testing::TestWithParam<JsonShapeCase> {
protected:
    // What the install check logs as it refuses a version.
    static constexpr const char* refusal = "pellowmar.content.check";

    void expectNoVersionStaged() const
    {
        const ContentLibrary library {SharedStore(container())};
        EXPECT_FALSE(library.readPointer(ContentLibrary::stagedPointerName));
        EXPECT_EQ(stagingFolders(), std::vector<fs::path>());
    }
};

TEST_P(JsonShapeAtItsLimit, TheHomePageComesUpOverItOrTheVersionIsRefusedAndSigtermEndsTheApp)
{
    const JsonShapeCase& c = GetParam();
    PELLOWMAR_REQUIRE_DEMO_CONTENT("version/catalog.json");
    ASSERT_TRUE(serve({c.burden}));
    QProcess* app = nullptr;
    if (c.within) {
        // The first download installs it, and the next start reads it.
        install();
        if (HasFatalFailure())
            return;
        const QByteArray said = startUntil(app, "first frame");
        EXPECT_TRUE(said.contains("first frame")) << said.toStdString();
        expectEnds(*app, [app] { sigterm(*app); });
        return;
    }

    // A first download refuses it: the app stays, with no content, until it
    // is asked to end.
    QByteArray said = startUntil(app, refusal);
    ASSERT_TRUE(said.contains(refusal)) << said.toStdString();
    expectEnds(*app, [app] { sigterm(*app); });
    EXPECT_FALSE(ContentLibrary(SharedStore(container())).readPointer(ContentLibrary::currentPointerName));
    expectNoVersionStaged();

    // Over installed content the update refuses it, and the app goes on
    // with what it has.
    ASSERT_TRUE(serve({}));
    install();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(serve({c.burden}));
    said = startUntil(app, "first frame");
    // The update may be refused before the first frame as well as after it.
    if (!said.contains(refusal))
        said += readUntil(*app, refusal);
    EXPECT_TRUE(said.contains("first frame")) << said.toStdString();
    EXPECT_TRUE(said.contains(refusal)) << said.toStdString();
    expectEnds(*app, [app] { sigterm(*app); });
    expectNoVersionStaged();
}

INSTANTIATE_TEST_SUITE_P(Shapes, JsonShapeAtItsLimit,
    testing::Values(JsonShapeCase {"catalogOfManySmallScenes", demo::Burden::catalogScenes, true},
        JsonShapeCase {"catalogWithANestedMemberNoReaderLooksAt", demo::Burden::catalogNested, true},
        JsonShapeCase {"directoryWithANestedMemberNoReaderLooksAt", demo::Burden::directoryNested, false},
        JsonShapeCase {"documentWithANestedMemberNoReaderLooksAt", demo::Burden::documentNested, false},
        JsonShapeCase {"spriteDataWithEmptyArraysNoReaderLooksAt", demo::Burden::spriteDataTiny, false},
        JsonShapeCase {"spriteDataWithZerosNoReaderLooksAt", demo::Burden::spriteDataNumbers, true},
        JsonShapeCase {"everyJsonFileAtItsLimit", demo::Burden::jsonAll, true}),
    test::NamedByContent());

INSTANTIATE_TEST_SUITE_P(Moments, QuitAtEveryLimit,
    testing::Values(QuitCase {"sigtermWhileTheStartReadsTheContent", true, "content reading",
                        sigterm},
        QuitCase {"sigtermDuringTheFirstDownloadsCheck", false, "staged version checking",
            sigterm},
        QuitCase {"ctrlQDuringTheFirstDownloadsCheck", false, "staged version checking",
            ctrlQ},
        QuitCase {"ctrlQWhileTheContentUpdateReadsTheContent", true, "window shown",
            ctrlQ}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
