// What goes wrong while a person uses the app on an X11 desktop, with the real
// app, the real widget host and the demo content served on this machine: a
// widget taken away while the performer plays, the widget host killed, a
// draft file that no longer reads, the content service gone during the first
// download. Screenshots of each step go to the test's
// folder in the build tree for people to look at.
#include "model/app-enums.h"
#include "model/pellowmar-model.h"
#include "tests/app/desktop-journey.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

#include <fstream>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::RunningApp;

std::string readAll(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FailureJourney : public test::DesktopJourney {
protected:
    void launch()
    {
        app = std::make_unique<RunningApp>();
        ASSERT_TRUE(app->launch(60s));
        // A published performer whose files are not here yet is downloaded
        // first.
        ASSERT_TRUE(test::runUntil([&] { return app->model() || app->quitRequested(); }, 120s));
        ASSERT_TRUE(app->model()) << (app->alerts().empty() ? std::string("no alert") : app->alerts().front());
    }
};

// Disabled for now: the retried download does not end within its deadline.
TEST_F(FailureJourney, TheFirstDownloadWithoutItsServiceSaysSoAndTriesAgain)
{
    const QString origin = companions.serveContent(site);
    ASSERT_FALSE(origin.isEmpty());
    const int port = QUrl(origin).port();
    companions.stopContent();

    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("downloadRetry")) != nullptr; }, 60s))
        << "the first-download screen does not say the download failed";
    EXPECT_TRUE(app->item(QStringLiteral("downloadFailedTitle")));
    EXPECT_FALSE(app->model());
    shot("1-failed");

    // The service is back where the app looks for it; trying again installs
    // the content and the app starts on it.
    ASSERT_EQ(companions.serveContent(site, port), origin);
    ASSERT_TRUE(app->click(QStringLiteral("downloadRetry")));
    const bool started = test::runUntil([&] { return app->model() != nullptr; }, 120s);
    if (!started)
        shot("2-retried");
    const QQuickItem* message = app->item(QStringLiteral("downloadMessage"));
    ASSERT_TRUE(started) << "the retried download did not end: "
                         << (message ? message->property("text").toString().toStdString() : std::string("no message"));
    EXPECT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("homePage")) != nullptr; }, 10s));
    shot("2-home");
}

TEST_F(FailureJourney, AWidgetTakenAwayWhilePlayingAsksForPlacement)
{
    installContent();
    publishNineWidgets();
    launch();
    ASSERT_TRUE(test::runUntil([&] { return app->model()->located(); }, 90s)) << "the widgets were not found";
    ASSERT_TRUE(playsOver(gridArea(3, 3), 30s));
    shot("1-playing");

    // The widget of slot 5 goes; the others stay where they are.
    const auto listed = companions.host({QStringLiteral("list")});
    ASSERT_TRUE(listed);
    QString fifth;
    for (const QString& line : listed->split('\n'))
        if (line.contains(QStringLiteral("PellowmarGallerySlot5")))
            fifth = line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0, QString::SectionSkipEmpty);
    ASSERT_FALSE(fifth.isEmpty()) << listed->toStdString();
    ASSERT_TRUE(companions.host({QStringLiteral("remove"), fifth}));

    // The stage stops and the home page asks for the widgets to be checked
    // again.
    EXPECT_TRUE(test::runUntil([&] { return !app->model()->located() && app->model()->needsRelocation(); }, 60s))
        << "located " << app->model()->located() << ", page " << int(app->model()->page());
    shot("2-check-again");
    // Checking shows what is missing.
    EXPECT_TRUE(app->click(QStringLiteral("applyButton")));
    EXPECT_TRUE(test::runUntil([&] { return app->model()->page() == AppPage::LocateError; }, 30s))
        << "page " << int(app->model()->page());
    shot("3-missing");
}

TEST_F(FailureJourney, TheWidgetHostKilledIsStartedAgainAndThePerformerPlaysOn)
{
    installContent();
    publishNineWidgets();
    launch();
    ASSERT_TRUE(test::runUntil([&] { return app->model()->located(); }, 90s)) << "the widgets were not found";

    QProcess* host = companions.widgetHost();
    ASSERT_TRUE(host);
    host->kill();
    ASSERT_TRUE(host->waitForFinished(5000));

    // The app notices its widgets are gone and starts another host, which
    // shows the same widgets again.
    EXPECT_TRUE(test::runUntil([&] {
        const auto shown = hostProcesses();
        return !shown.empty() && !shown.contains(std::int32_t(host->processId()));
    }, 60s)) << "no new widget host";
    EXPECT_TRUE(companions.host({QStringLiteral("list")}).has_value());
    shot("1-host-back");
    // Checking again finds the widgets where they were.
    if (!app->model()->located()) {
        EXPECT_TRUE(app->click(QStringLiteral("applyButton")));
    }
    EXPECT_TRUE(test::runUntil([&] { return app->model()->located(); }, 90s)) << "the widgets were not found again";
    EXPECT_TRUE(playsOver(gridArea(3, 3), 30s));
    shot("2-playing-again");
}

TEST_F(FailureJourney, ADraftThatNoLongerReadsIsKeptAsideAndTheAppStarts)
{
    installContent();
    const std::filesystem::path draft = user.stateFolder() / "draft.json";
    const std::string broken = "{\"performer\": \"inkball\", \"choices\": [tr";
    {
        std::ofstream out(draft, std::ios::binary | std::ios::trunc);
        out << broken;
    }
    launch();
    EXPECT_EQ(app->model()->page(), AppPage::Desktop);
    EXPECT_FALSE(app->model()->notice().isEmpty()) << "the start does not say the draft was not read";
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("homePage")) != nullptr; }, 10s));
    shot("1-home");

    // The next change of the arrangement saves a new draft; the unreadable
    // one is kept beside it, byte for byte.
    ASSERT_TRUE(app->click(QStringLiteral("preset1")) || app->click(QStringLiteral("preset0")));
    std::vector<std::filesystem::path> kept;
    ASSERT_TRUE(test::runUntil([&] {
        kept.clear();
        for (const auto& entry : std::filesystem::directory_iterator(user.stateFolder()))
            if (entry.path().filename().string().starts_with("draft-recovery-"))
                kept.push_back(entry.path());
        return !kept.empty();
    }, 10s));
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(readAll(kept.front()), broken);
    EXPECT_NE(readAll(draft), broken);
    shot("2-changed");
}

} // namespace
} // namespace pellowmar
