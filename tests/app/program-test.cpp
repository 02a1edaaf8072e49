/*
 * Runs the built app as a child process and checks the exit status and text of its command-line
 * modes. The diagnosis tests point XDG_RUNTIME_DIR at a private temporary folder, where a fake
 * widget host in this process listens on the socket file the tests expect the app to use. While
 * the child runs, this process's event loop is pumped so that the fake host can answer. Other
 * cases cover an absent or silent host, the language of the error text taken from LANG and
 * LANGUAGE, the version line, and the refusal of a non-X11 session.
 */
#include "tests/app/fake-widget-host.h"
#include "tests/support/case-name.h"
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

#include <sys/stat.h>

namespace pellowmar {
namespace {

class DiagnosisMode : public testing::Test {
protected:
    DiagnosisMode()
    {
        // The folder stands in for the runtime directory, and chmod limits it to its owner, as the
        // XDG base directory rules ask of that directory.
        runtime.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(folder.path().string()));
        ::chmod(folder.path().c_str(), 0700);
    }

    QString socketPath() const
    {
        return QString::fromStdString((folder / "pellowmar-widget-host.sock").string());
    }

    // Runs the mode to its end while this process's host answers.
    test::ChildProcesses::Outcome diagnose()
    {
        QProcess& process = runtime.start({QStringLiteral("--diagnose-widgets")});
        // The fake host answers through this process's event loop, so events are handled for 10 ms
        // between 10 ms waits; blocking on waitForFinished alone would keep the host from
        // replying.
        while (process.state() != QProcess::NotRunning) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            process.waitForFinished(10);
        }
        test::ChildProcesses::Outcome outcome;
        // A crash is reported as -1, which never matches the expected statuses of 0, 1 or 2.
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }

    test::TempDir folder;
    test::ChildProcesses runtime {QStringLiteral(PELLOWMAR_APP)};
};

// Wraps a JSON array as the host's successful reply.
QByteArray widgetsAnswer(const QByteArray& widgets)
{
    return "{\"ok\":true,\"widgets\":" + widgets + "}";
}

TEST_F(DiagnosisMode, NoWidgetsGiveAnEmptyReport)
{
    test::FakeWidgetHost host(socketPath(), widgetsAnswer("[]"));
    const auto outcome = diagnose();
    EXPECT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err, QString());
    // The report is one JSON object followed by exactly one newline.
    ASSERT_TRUE(outcome.out.endsWith(QStringLiteral("}\n")));
    EXPECT_FALSE(outcome.out.endsWith(QStringLiteral("\n\n")));
    const QJsonObject report = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    EXPECT_EQ(report.value("configurationCount").toInt(-1), 0);
    EXPECT_EQ(report.value("distinctConfigurationCount").toInt(-1), 0);
    EXPECT_EQ(report.value("records").toArray().size(), 0);
    EXPECT_EQ(report.value("bundleIdentifier").toString(), QStringLiteral("dev.pellowmar.app"));
}

TEST_F(DiagnosisMode, OneConfigurationPlacedTwiceCountsOnceAmongDistinct)
{
    // Two widgets share kind, family and configuration, and the clock has none, so the report
    // counts 3 configurations but only 2 distinct ones.
    test::FakeWidgetHost host(socketPath(),
        widgetsAnswer(R"([{"kind":"PellowmarGallerySlot3","family":2,"configuration":{"slot":2},"debugDescription":"w1"},)"
                      R"({"kind":"PellowmarGallerySlot3","family":2,"configuration":{"slot":2},"debugDescription":"w2"},)"
                      R"({"kind":"Clock","family":0,"debugDescription":"w3"}])"));
    const auto outcome = diagnose();
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    EXPECT_EQ(report.value("configurationCount").toInt(), 3);
    EXPECT_EQ(report.value("distinctConfigurationCount").toInt(), 2);
    const QJsonArray records = report.value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[0].toObject().value("configuration").toString(), QStringLiteral("w1"));
    EXPECT_EQ(records[0].toObject().value("kind").toString(), QStringLiteral("PellowmarGallerySlot3"));
    // The clock carries no configuration, and its identity comes out as null.
    EXPECT_TRUE(records[2].toObject().value("identity").isNull());
    // Keys are sorted: "configuration" comes before "family" in every record.
    EXPECT_LT(outcome.out.indexOf("\"configuration\""), outcome.out.indexOf("\"family\""));
    EXPECT_LT(outcome.out.indexOf("\"bundleIdentifier\""), outcome.out.indexOf("\"records\""));
}

// The mode reads no user defaults: the cause of a failure is told in the
// desktop's preferred languages, as the app would resolve them, and in
// English when the interface speaks none of them.
struct DesktopLocale {
    const char* name;
    std::optional<QString> languageList; // LANGUAGE
    QString locale; // LANG
    UILanguage expected;
};
void PrintTo(const DesktopLocale& locale, std::ostream* out) { *out << locale.name; }

class DiagnosisWithoutHost : public DiagnosisMode, public testing::WithParamInterface<DesktopLocale> { };

TEST_P(DiagnosisWithoutHost, FailsWithStatusOneAndTheCauseInTheDesktopsLanguage)
{
    // These variables would take precedence over LANG, so they are removed to leave only what each
    // case sets.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        runtime.environment.remove(QString::fromLatin1(name));
    runtime.environment.insert(QStringLiteral("LANG"), GetParam().locale);
    if (GetParam().languageList)
        runtime.environment.insert(QStringLiteral("LANGUAGE"), *GetParam().languageList);
    const auto outcome = diagnose();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err.toStdString(),
        "Widget inventory diagnosis failed: " + Copy::text("小组件宿主没有运行。", GetParam().expected) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Desktops, DiagnosisWithoutHost,
    testing::Values(DesktopLocale {"German desktop", std::nullopt, QStringLiteral("de_DE.UTF-8"), UILanguage::de},
        DesktopLocale {"LANGUAGE list", QStringLiteral("pt_BR:ko:de"), QStringLiteral("de_DE.UTF-8"), UILanguage::ko},
        DesktopLocale {"Taiwan desktop", std::nullopt, QStringLiteral("zh_TW.UTF-8"), UILanguage::zhHant},
        DesktopLocale {"no supported language", std::nullopt, QStringLiteral("pt_BR.UTF-8"), UILanguage::en},
        DesktopLocale {"C locale", std::nullopt, QStringLiteral("C"), UILanguage::en}),
    test::NamedByContent());

TEST_F(DiagnosisMode, AHostThatNeverAnswersTimesOutAfterFifteenSeconds)
{
    // An empty answer means the host accepts the connection but never replies; the mode gives up
    // after about 15 seconds with status 2.
    test::FakeWidgetHost host(socketPath(), QByteArray());
    QElapsedTimer elapsed;
    elapsed.start();
    const auto outcome = diagnose();
    EXPECT_GE(elapsed.elapsed(), 14900);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, QString());
    EXPECT_EQ(outcome.err, QStringLiteral("Widget inventory diagnosis timed out\n"));
}

TEST(Program, VersionNamesTheBuild)
{
    test::ChildProcesses program {QStringLiteral(PELLOWMAR_APP)};
    const auto outcome = program.run({QStringLiteral("--version")});
    EXPECT_EQ(outcome.status, 0);
    // Only the prefix is checked, so any 1.x version passes.
    EXPECT_TRUE(outcome.out.startsWith(QStringLiteral("pellowmar 1."))) << outcome.out.toStdString();
}

TEST(Program, RefusesASessionThatIsNotX11BeforeAnyWindow)
{
    test::TempDir home;
    test::ChildProcesses program {QStringLiteral(PELLOWMAR_APP)};
    // Removing DISPLAY and setting WAYLAND_DISPLAY makes the session look like Wayland.
    // XDG_CONFIG_HOME points at an empty folder so that no stored settings are read, and the
    // German message comes from --ui-language.
    program.environment.remove(QStringLiteral("DISPLAY"));
    program.environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
    program.environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(home.path().string()));
    const auto outcome = program.run({QStringLiteral("--ui-language"), QStringLiteral("de")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
        QStringLiteral("pellowmar benötigt eine X11-Desktopsitzung. Melden Sie sich in einer X11-Sitzung an und "
                       "öffnen Sie pellowmar dann erneut.\n"));
}

} // namespace
} // namespace pellowmar
