// The app's side of the host's control socket: the configured widgets asked of
// the real host program, and a host that is gone, hangs or answers garbage.
#include "platform/widget-center.h"

#include "base/file.h"
#include "detection/widget-inventory.h"
#include "platform/widget-center-error.h"
#include "tests/support/async-test.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <variant>
#include <sys/stat.h>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using Kind = WidgetCenterError::Kind;

// What the call ended with: the widgets, or the kind of its error.
using Answer = std::variant<std::vector<WidgetInfo>, Kind>;
// Runs the request to completion and folds its outcome into an Answer: the widget list when the
// host answered, or the kind of the WidgetCenterError thrown. Any other exception leaves this
// function and fails the test. The timeout defaults to five seconds, and tests shorten it only
// where a hang is expected.
Answer ask(const QString& socket, std::chrono::milliseconds timeout = 5s)
{
    try {
        return test::runTask(currentWidgetConfigurations(socket, timeout)).widgets;
    } catch (const WidgetCenterError& error) {
        return error.kind();
    }
}

// Each test gets its own temporary folder, and the host's XDG runtime, config and data folders all
// point into it. The socket is therefore found under dir/runtime and no test reaches another's
// host.
class WidgetCenter : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::coreApplication();
        // The runtime folder is limited to its owner, as XDG runtime directories must be, before
        // any host is started in it.
        std::filesystem::create_directories(dir / "runtime");
        ::chmod((dir / "runtime").c_str(), 0700);
    }
    // A test may leave the host stopped by SIGSTOP. It is resumed before the kill, and the wait of
    // up to five seconds lets the process end before the temporary folder goes away.
    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            ::kill(pid_t(host.processId()), SIGCONT);
            host.kill();
            host.waitForFinished(5000);
        }
    }

    // The host program, drawing offscreen, with `widgets` as its widget file;
    // `gated`, it draws each picture only once the file "gate" exists.
    void startHost(const std::string& widgets, bool gated = false)
    {
        // The widget file is in place before the host starts, so the host finds it at start-up.
        writeFileAtomically(dir / "config" / "pellowmar-widget-host" / "widgets.json", widgets);
        // The environment is kept in a member so that later `add` runs in a test reach this same
        // host through the same XDG folders.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
        environment.insert("XDG_DATA_HOME", QString::fromStdString((dir / "data").string()));
        // The gated plugin is chosen only when asked for. The gate path is passed either way, and
        // only the gated plugin's drawing waits on it.
        environment.insert("PELLOWMAR_WIDGETS_PLUGIN", gated ? PELLOWMAR_GATED_WIDGETS_PLUGIN : PELLOWMAR_WIDGETS_PLUGIN);
        environment.insert("PELLOWMAR_TEST_DRAWING_GATE", QString::fromStdString((dir / "gate").string()));
        host.setProcessEnvironment(environment);
        host.start(QStringLiteral(PELLOWMAR_WIDGET_HOST), {});
        // Start only means the process launched. The socket file appearing is the sign that the
        // host accepts requests, and on timeout the host's stderr explains why.
        ASSERT_TRUE(host.waitForStarted(10000));
        ASSERT_TRUE(test::eventually([&] { return std::filesystem::exists(dir / "runtime" / socketName); }))
            << host.readAllStandardError().toStdString();
    }
    QString socket() const { return QString::fromStdString((dir / "runtime" / socketName).string()); }

    // Only the host's shown flag is taken. A WidgetCenterError here is not caught and fails the
    // test.
    std::optional<bool> shown() const { return test::runTask(currentWidgetConfigurations(socket(), 5s)).shown; }
    // Creating the empty file "gate" lets the gated host draw. Removing it makes pictures drawn
    // afterwards wait again.
    void openGate() const { writeFileAtomically(dir / "gate", ""); }
    void closeGate() const { std::filesystem::remove(dir / "gate"); }

    // This must be the name the host creates under XDG_RUNTIME_DIR, since both socket() and
    // startHost look for it there.
    static constexpr const char* socketName = "pellowmar-widget-host.sock";
    test::TempDir dir;
    QProcessEnvironment environment;
    QProcess host;
};

TEST_F(WidgetCenter, ListsTheHostsWidgetsInItsOrder)
{
    startHost(R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot3","family":"large","x":100,"y":120},
        {"id":2,"kind":"PellowmarGallery","family":"small","configuration":{"slot":4,"alwaysFullColor":false},"x":300,"y":120},
        {"id":3,"kind":"PellowmarGallerySlot1","family":"small","x":500,"y":120}
    ]})");
    const auto answer = ask(socket());
    // The message is built only on failure, when the answer holds a Kind, so std::get<Kind> is
    // safe there.
    ASSERT_TRUE(std::holds_alternative<std::vector<WidgetInfo>>(answer)) << int(std::get<Kind>(answer));
    const auto& widgets = std::get<std::vector<WidgetInfo>>(answer);
    ASSERT_EQ(widgets.size(), 3u);
    EXPECT_EQ(widgets[0].kind, "PellowmarGallerySlot3");
    // Per these expectations, "large" reads as family 2 and "small" as family 0.
    EXPECT_EQ(widgets[0].family, 2);
    EXPECT_EQ(widgets[1].kind, "PellowmarGallery");
    EXPECT_EQ(widgets[1].family, 0);
    // Compared as parsed JSON, so the order of keys in the host's answer does not matter.
    EXPECT_EQ(widgets[1].configuration, parseJson(R"({"alwaysFullColor":false,"slot":4})"));
    EXPECT_NE(widgets[1].debugDescription.find("PellowmarGallery"), std::string::npos);
    // The pairs expected: Slot3 large gives {2, 2}, the gallery widget configured with slot 4
    // gives {4, 0}, and Slot1 small gives {0, 0}, in file order.
    EXPECT_EQ(configuredWidgets(widgets), (std::vector<ConfiguredWidget> {{2, 2}, {4, 0}, {0, 0}}));
}

TEST_F(WidgetCenter, AHostThatIsGoneOrHangsIsTheWidgetCentresError)
{
    // Nothing listens, or there is no runtime folder to look in.
    EXPECT_EQ(ask(socket()), Answer {Kind::hostNotRunning});
    // An empty socket path counts as no host at all, not as a different error.
    EXPECT_EQ(ask(QString()), Answer {Kind::hostNotRunning});

    // A host that stops answering is given up after the time allowed.
    startHost(R"({"widgets":[]})");
    // A host with no widgets answers with an empty list, not an error; this also shows the host
    // answers before it is stopped.
    EXPECT_EQ(ask(socket()), Answer {std::vector<WidgetInfo> {}});
    ::kill(pid_t(host.processId()), SIGSTOP);
    // The stopped host never replies, so the 300 ms limit ends the call with noAnswer rather than
    // hostNotRunning.
    EXPECT_EQ(ask(socket(), 300ms), Answer {Kind::noAnswer});
    ::kill(pid_t(host.processId()), SIGCONT);
    host.kill();
    host.waitForFinished(5000);
    // Once the host is killed, nothing listens on the socket path any longer, and the call reports
    // hostNotRunning.
    EXPECT_EQ(ask(socket()), Answer {Kind::hostNotRunning});
}

// The host answers before its widgets show, each once its picture is drawn;
// it says whether every widget shows, so that the app reads the screen only
// then. A widget added later counts as soon as the host holds it.
TEST_F(WidgetCenter, TheHostSaysWhetherEveryWidgetItHoldsShows)
{
    startHost(R"({"widgets":[
        {"id":1,"kind":"PellowmarGallerySlot1","family":"small","x":0,"y":0},
        {"id":2,"kind":"PellowmarGallerySlot2","family":"small","x":180,"y":0}
    ]})",
        true);
    // The gate does not exist yet, so neither picture is drawn and the host reports that its
    // widgets do not all show.
    EXPECT_EQ(shown(), false);
    openGate();
    // eventually polls, because drawing after the gate opens takes time.
    EXPECT_TRUE(test::eventually([&] { return shown() == true; }));

    // The gate is closed before adding, so the new widget cannot be drawn yet.
    closeGate();
    QProcess add;
    add.setProcessEnvironment(environment);
    // The `add` command runs as a separate program with the same environment, so it reaches this
    // host's socket and places Slot3 at 360,0.
    add.start(QStringLiteral(PELLOWMAR_WIDGET_HOST), {"add", "PellowmarGallerySlot3", "--at", "360,0"});
    ASSERT_TRUE(add.waitForFinished(20000));
    ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    // The third widget is held but undrawn, so shown turns false again at once, even though the
    // first two are drawn.
    EXPECT_EQ(shown(), false);
    openGate();
    EXPECT_TRUE(test::eventually([&] { return shown() == true; }));
}

TEST_F(WidgetCenter, AHostWithoutWidgetsSaysAtOnceThatAllShow)
{
    startHost(R"({"widgets":[]})", true);
    // With nothing to draw, the gate never matters and the host reports true at once.
    EXPECT_EQ(shown(), true);
}

// A stand-in host that answers every request with `answer`, or hangs up
// without a word when there is none.
struct ScriptedHost {
    QLocalServer server;
    explicit ScriptedHost(const QString& socket, std::optional<QByteArray> answer)
    {
        // Removes any socket file left at the path, for example by the previous case's host, so
        // that listen can succeed.
        QLocalServer::removeServer(socket);
        EXPECT_TRUE(server.listen(socket));
        // The answer is captured by value into each connection's handler, so every connection gets
        // the same reply.
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this, answer] {
            QLocalSocket* connection = server.nextPendingConnection();
            QObject::connect(connection, &QLocalSocket::readyRead, connection, [connection, answer] {
                // Nothing is sent until a whole request line has arrived.
                if (!connection->canReadLine())
                    return;
                if (answer)
                    connection->write(*answer);
                // The connection is closed after the reply, or at once when there is none. For an
                // unterminated half answer, the client sees the host vanish mid-reply.
                connection->disconnectFromServer();
            });
        });
    }
};

TEST_F(WidgetCenter, EveryAnswerButAListOfWidgetsIsAnError)
{
    const struct {
        const char* name;
        std::optional<QByteArray> answer;
        Kind kind;
    } cases[] = {
        {"not JSON", "widgets, 3 of them\n", Kind::unreadableAnswer},
        {"not an object", "[1, 2]\n", Kind::unreadableAnswer},
        {"a refusal", R"({"ok":false,"error":"no"})" "\n", Kind::refused},
        {"no list", R"({"ok":true})" "\n", Kind::unreadableAnswer},
        {"a widget without a kind", R"({"ok":true,"widgets":[{"family":0,"debugDescription":""}]})" "\n",
            Kind::unreadableAnswer},
        {"a family that is no integer", R"({"ok":true,"widgets":[{"kind":"K","family":0.5,"debugDescription":""}]})" "\n",
            Kind::unreadableAnswer},
        {"a configuration that is no object",
            R"({"ok":true,"widgets":[{"kind":"K","family":0,"configuration":3,"debugDescription":""}]})" "\n",
            Kind::unreadableAnswer},
        {"half an answer, then gone", R"({"ok":true,"widg)", Kind::hostNotRunning},
        {"gone without a word", std::nullopt, Kind::hostNotRunning},
    };
    // Each case builds its own ScriptedHost, and it is destroyed at the end of the iteration, so
    // the next case can listen on the same path.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHost scripted(socket(), c.answer);
        EXPECT_EQ(ask(socket()), Answer {c.kind});
    }
    ScriptedHost fine(socket(), R"({"ok":true,"widgets":[{"kind":"K","family":1,"debugDescription":"d"}]})" "\n");
    // A widget without a configuration member is expected to read as an empty Json().
    const std::vector<WidgetInfo> one {{"K", 1, Json(), "d"}};
    EXPECT_EQ(ask(socket()), Answer {one});
}

TEST_F(WidgetCenter, theHostsScalesComeWithTheWidgetsAndNonsenseScalesAreLeftOut)
{
    {
        // Only positive numbers are kept: left 2 and right 1.25. Zero, a negative, a word and a
        // list are dropped without making the answer an error.
        ScriptedHost scripted(socket(),
            R"({"ok":true,"widgets":[],"scales":{"left":2,"right":1.25,"gone":0,"minus":-1,"word":"two","list":[2]}})"
            "\n");
        const WidgetConfigurations answer = test::runTask(currentWidgetConfigurations(socket(), 5s));
        EXPECT_TRUE(answer.widgets.empty());
        EXPECT_EQ(answer.scales, (std::map<std::string, double> {{"left", 2}, {"right", 1.25}}));
    }
    // A host that says nothing sensible of its scales, of its widgets showing
    // or drawn, or of its process: an older host, or one that says it
    // wrongly, is read at once and counts as one host.
    struct Said {
        QByteArray members;
        std::optional<bool> shown;
        std::optional<bool> drawn;
        std::optional<std::int64_t> process;
    };
    // Members of the right type are read: a bool for shown and drawn, an integer for process. A
    // wrong type, such as a string, the number 1 for a bool, or 4.2 for a process, reads as
    // absent, as does a missing member.
    for (const Said& said : std::vector<Said> {
             {R"("shown":true,"drawn":false,"process":42)", true, false, 42},
             {R"("shown":false,"drawn":true)", false, true, std::nullopt},
             {R"("shown":"yes","drawn":1,"process":"42")", std::nullopt, std::nullopt, std::nullopt},
             {R"("shown":1,"process":4.2)", std::nullopt, std::nullopt, std::nullopt},
             {R"("other":1)", std::nullopt, std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(said.members.toStdString());
        // The members are spliced into the object after the empty widget list, so every case is
        // otherwise a valid answer.
        ScriptedHost scripted(socket(), R"({"ok":true,"widgets":[],)" + said.members + "}\n");
        const WidgetConfigurations answer = test::runTask(currentWidgetConfigurations(socket(), 5s));
        EXPECT_EQ(answer.shown, said.shown);
        EXPECT_EQ(answer.drawn, said.drawn);
        EXPECT_EQ(answer.process, said.process);
    }
    // A scales member that is not an object gives an empty map, not an error.
    ScriptedHost silent(socket(), R"({"ok":true,"widgets":[],"scales":"none"})" "\n");
    EXPECT_TRUE(test::runTask(currentWidgetConfigurations(socket(), 5s)).scales.empty());
}

} // namespace
} // namespace pellowmar
