// The app as a person runs it, measured from outside on an X11 desktop: how
// long a start takes to show the home page with the content installed, and
// what the app, the widget host and the X server with its compositor cost
// while a performer plays on nine widgets, first with the main window open,
// then with it closed. Run by scripts/bench-app.sh inside a private X session:
//
//   app-session-bench <published demo site> [--starts N] [--seconds S] [--app PROGRAM]
//                     [--compare PROGRAM] [--host PROGRAM] [--starts-only] [--compositor-pairs N]
//                     [--performer ID] [--during-start MS] [--first-launches N] [--session-starts N]
//
// --performer picks the performer the starts and the play use (inkball unless
// given); the start plans its round before the home page shows, so a
// performer with a performance document of its own measures that document.
// Each start also reports the app's resident memory as the home page shows.
//
// --app measures another build of the app (an earlier one kept beside this
// build's program, so that it finds the same resources), to compare two
// builds on the same machine in one sitting. --compare starts such a build in
// turn with the app, so that both meet the same load, and reports both and
// their paired difference; --starts-only ends after the starts. --host
// measures another build of the widget host (its extension plug-in beside it
// or in its own build tree); run the benchmark with and without it in turn to
// compare two hosts.
//
// The memory of the app and of the widget host is reported alike, and summed:
// both run for the whole session, so together they are what the product holds.
//
// --during-start MS also measures what a start answers while it is under way:
// in as many more starts, a second start of the program MS after the first
// began (how long until it has handed its request over and ended, and its
// status), and in as many again, SIGTERM MS after the start began (how long
// until the app has ended, and its status).
//
// --first-launches N measures, instead of the rest, N first launches, each
// as a person of their own starts the app for the first time: the performer
// picked, no content installed. Each reports how long until the content was
// downloaded, checked and installed (its version pointer written), until the
// home page shows on it, and until the app has settled (the home page's
// pictures decoded: its CPU time grows by less than 4 % of a core over half a
// second, twice running), with the CPU time and the resident high-water mark
// then; with --compare, the other build takes turns with it. Run it over the
// demo content and over content at a limit (scripts/bench-app.sh --burden)
// in turn to compare the two.
//
// --session-starts N measures, instead of the play, N pairs of starts with a
// 3x3 story published and its nine widgets in the host's file, in turn: the
// first start of a desktop session, where no widget host runs and the app
// starts it, and a start with the host running. Each reports how long until
// the widgets show and until the performer plays over them, and whether the
// app started a second host (which says that another one already runs).
//
// --compositor-pairs then plays on in N pairs of periods, one with a
// compositing manager (xcompmgr, started and stopped by the bench) and one
// without, where the stage window is cut to the performer, in alternating
// order, and reports the CPU of both side by side; the session must start
// without a manager.
//
// Prints one line per figure. Every program it starts stops with it.
#include "content/desktop-composition.h"
#include "content/performer.h"
#include "platform/window-system.h"
#include "platform/x11-compositing-manager.h"
#include "platform/x11-window-system.h"
#include "store/published-desktop.h"
#include "store/shared-store.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <xcb/xcb.h>

using namespace pellowmar;
using Clock = std::chrono::steady_clock;

namespace {

// The widgets' side in points for the "small" family, and the gap the grid
// fitting expects between neighbours. The grid stands left of the centred
// main window, which would otherwise cover some of the widgets.
constexpr int widgetSide = 164;
constexpr int widgetGap = 16;
constexpr int gridLeft = 40;
constexpr int gridTop = 120;

[[noreturn]] void fail(const std::string& why)
{
    throw std::runtime_error(why);
}

bool waitUntil(const std::function<bool()>& ready, std::chrono::milliseconds deadline,
    std::chrono::milliseconds step = std::chrono::milliseconds(10))
{
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (ready())
            return true;
        QThread::msleep(std::uint64_t(step.count()));
    }
    return ready();
}

// The folders of one private user: every program the bench starts sees these.
struct User {
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    User()
    {
        if (!home.isValid())
            fail("cannot make a temporary home");
        const QString root = home.path();
        for (const char* folder : {"data", "config", "cache"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        QDir(root).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("HOME"), root);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root + "/data");
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root + "/config");
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root + "/cache");
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
        // The test session turns the QML cache off, which no person's session
        // does: the views would then be compiled from source at every start,
        // which costs time and memory the app does not cost its users.
        environment.remove(QStringLiteral("QML_DISABLE_DISK_CACHE"));
    }

    std::filesystem::path container() const
    {
        return std::filesystem::path(home.path().toStdString()) / "data" / std::string(SharedStore::appGroupIdentifier());
    }
};

class Processes {
public:
    explicit Processes(const User& user)
        : user_(user)
    {
    }
    ~Processes()
    {
        for (auto& process : running_) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    // Starts `program`; its error output goes to ours, or, `logged`, with
    // the phases of the app's start logged in it, to the caller to read.
    QProcess& start(const QString& program, const QStringList& arguments, bool logged = false)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = user_.environment;
        if (logged)
            environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("pellowmar.start.debug=true"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(logged ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        if (!process->waitForStarted(10000))
            fail("cannot start " + program.toStdString());
        running_.push_back(std::move(process));
        return *running_.back();
    }

    // Runs a command to its end; its standard output.
    QString run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(user_.environment);
        process.start(program, arguments);
        if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            fail(program.toStdString() + " " + arguments.join(' ').toStdString() + " failed: "
                + process.readAllStandardError().toStdString());
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    static void stop(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

private:
    const User& user_;
    std::vector<std::unique_ptr<QProcess>> running_;
};

// CPU seconds (user and system, all threads) a process has used so far.
double cpuSeconds(qint64 pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields count from after its ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        fail("cannot read the CPU time of process " + std::to_string(pid));
    std::istringstream fields(text.substr(close + 2));
    std::vector<std::string> values;
    for (std::string value; fields >> value;)
        values.push_back(value);
    // utime and stime are fields 14 and 15 of the whole line, 12 and 13 here.
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    return (std::stod(values.at(11)) + std::stod(values.at(12))) / ticks;
}

// The CPU seconds of a group of processes, together.
double cpuSeconds(const std::vector<qint64>& pids)
{
    double sum = 0;
    for (qint64 pid : pids)
        sum += cpuSeconds(pid);
    return sum;
}

// A "VmRSS" or "VmHWM" line of the process's status, in MiB.
double memoryMiB(qint64 pid, const std::string& field)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1)) / 1024.0;
    }
    fail("no " + field + " for process " + std::to_string(pid));
}

// Resident memory split by what backs it, from the process's smaps, in MiB.
// Only the private part is the app's own to cut: the heap (malloc's main
// arena) and the other anonymous mappings (further arenas, thread stacks, the
// QML engine's garbage-collected heap). Mapped files (the program, shared
// libraries, fonts) are paged in from disk and shared with every process that
// maps them; shared memory is what the X server shows of our windows. The
// proportional share divides every shared page among the processes that map
// it, so it depends on what else runs.
struct Resident {
    double total = 0;
    double heap = 0;
    double otherAnonymous = 0;
    double files = 0;
    double sharedMemory = 0;
    double proportional = 0;
    double privateDirty = 0;
    std::vector<std::pair<double, std::string>> largestFiles; // resident MiB, file name

    double anonymous() const { return heap + otherAnonymous; }
};

Resident residentMemory(qint64 pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps");
    Resident resident;
    std::map<std::string, double> byFile;
    enum class Kind { heap, anonymous, sharedMemory, file } kind = Kind::anonymous;
    std::string name;
    for (std::string line; std::getline(file, line);) {
        // A mapping's header: address range, permissions, offset, device,
        // inode and, for most, a name.
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
            std::istringstream fields(line);
            std::string range, permissions, offset, device, inode;
            fields >> range >> permissions >> offset >> device >> inode;
            name.clear();
            std::getline(fields >> std::ws, name);
            if (name == "[heap]")
                kind = Kind::heap;
            else if (name.empty() || name[0] == '[')
                kind = Kind::anonymous;
            else if (name.rfind("/memfd:", 0) == 0 || name.rfind("/dev/shm/", 0) == 0 || name.rfind("/SYSV", 0) == 0)
                kind = permissions.find('s') != std::string::npos || name.find("xorg") != std::string::npos
                    ? Kind::sharedMemory
                    : Kind::anonymous; // a memfd of our own, such as the QML engine's heap
            else
                kind = Kind::file;
            continue;
        }
        const auto value = [&line](const char* field) -> std::optional<double> {
            const std::string prefix = std::string(field) + ":";
            if (line.rfind(prefix, 0) != 0)
                return std::nullopt;
            return std::stod(line.substr(prefix.size())) / 1024.0;
        };
        if (const auto rss = value("Rss")) {
            resident.total += *rss;
            switch (kind) {
            case Kind::heap:
                resident.heap += *rss;
                break;
            case Kind::anonymous:
                resident.otherAnonymous += *rss;
                break;
            case Kind::sharedMemory:
                resident.sharedMemory += *rss;
                break;
            case Kind::file:
                resident.files += *rss;
                byFile[name] += *rss;
                break;
            }
        } else if (const auto pss = value("Pss")) {
            resident.proportional += *pss;
        } else if (const auto dirty = value("Private_Dirty")) {
            resident.privateDirty += *dirty;
        }
    }
    if (resident.total <= 0)
        fail("no resident memory for process " + std::to_string(pid));
    for (const auto& [path, mib] : byFile)
        resident.largestFiles.emplace_back(mib, std::filesystem::path(path).filename().string());
    std::sort(resident.largestFiles.rbegin(), resident.largestFiles.rend());
    resident.largestFiles.resize(std::min<std::size_t>(resident.largestFiles.size(), 6));
    return resident;
}

std::string readWhole(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The X server of this display and the compositor drawing on it: they do the
// work of showing what the app and the host draw. The server is the Xvfb (or
// Xorg) whose arguments name the display; the compositor is the one whose
// environment does.
std::vector<qint64> displayServerProcesses()
{
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    std::vector<qint64> found;
    if (display.empty())
        return found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string command = readWhole(entry.path().string() + "/comm");
        if (!command.empty() && command.back() == '\n')
            command.pop_back();
        std::string arguments = readWhole(entry.path().string() + "/cmdline");
        std::replace(arguments.begin(), arguments.end(), '\0', ' ');
        const bool server = (command == "Xvfb" || command == "Xorg") && (' ' + arguments + ' ').find(' ' + display + ' ') != std::string::npos;
        std::string environment = readWhole(entry.path().string() + "/environ");
        const bool compositor = (command == "xcompmgr" || command == "picom" || command == "compton")
            && (std::string(1, '\0') + environment).find(std::string(1, '\0') + "DISPLAY=" + display + '\0') != std::string::npos;
        if (server || compositor)
            found.push_back(std::stoll(name));
    }
    return found;
}

// Asks the window manager to close a window, as its close button would.
void closeWindow(std::uint32_t window)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        fail("cannot connect to the X server to close the main window");
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char* name = "_NET_CLOSE_WINDOW";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom) {
        xcb_disconnect(connection);
        fail("the X server has no _NET_CLOSE_WINDOW");
    }
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom->atom;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager or a person's tool
    std::free(atom);
    xcb_send_event(connection, 0, screen->root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    xcb_disconnect(connection);
}

std::optional<WindowInfo> mainWindow(const WindowSystem& windows, qint64 pid)
{
    for (const WindowInfo& window : windows.windows()) {
        if (window.ownerPID && *window.ownerPID == pid && window.bounds && window.bounds->size.width == 760
            && window.bounds->size.height == 640)
            return window;
    }
    return std::nullopt;
}

QImage screenArea(const WindowSystem& windows, const Rect& area)
{
    const DisplayInfo display = windows.displays().front();
    const QImage screen = windows.capture(display);
    return screen.copy(int(area.x()), int(area.y()), int(area.width()), int(area.height()));
}

// Drawn: more than a handful of colours, so not the blank window the window
// manager maps before the first frame.
bool drawn(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (colours.insert(image.pixel(x, y)).second && colours.size() > 16)
                return true;
    return false;
}

struct Options {
    QString site;
    QString app = QStringLiteral(PELLOWMAR_APP);
    QString compare;
    QString host = QStringLiteral(PELLOWMAR_WIDGET_HOST);
    int starts = 5;
    int seconds = 20;
    bool startsOnly = false;
    int compositorPairs = 0;
    std::string performer = "inkball";
    std::optional<int> duringStartMs;
    int firstLaunches = 0;
    int sessionStarts = 0;
};

Options parse(const QStringList& arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--starts" && i + 1 < arguments.size())
            options.starts = arguments[++i].toInt();
        else if (arguments[i] == "--seconds" && i + 1 < arguments.size())
            options.seconds = arguments[++i].toInt();
        else if (arguments[i] == "--app" && i + 1 < arguments.size())
            options.app = arguments[++i];
        else if (arguments[i] == "--compare" && i + 1 < arguments.size())
            options.compare = arguments[++i];
        else if (arguments[i] == "--host" && i + 1 < arguments.size())
            options.host = arguments[++i];
        else if (arguments[i] == "--starts-only")
            options.startsOnly = true;
        else if (arguments[i] == "--compositor-pairs" && i + 1 < arguments.size())
            options.compositorPairs = arguments[++i].toInt();
        else if (arguments[i] == "--performer" && i + 1 < arguments.size())
            options.performer = arguments[++i].toStdString();
        else if (arguments[i] == "--during-start" && i + 1 < arguments.size())
            options.duringStartMs = arguments[++i].toInt();
        else if (arguments[i] == "--first-launches" && i + 1 < arguments.size())
            options.firstLaunches = arguments[++i].toInt();
        else if (arguments[i] == "--session-starts" && i + 1 < arguments.size())
            options.sessionStarts = arguments[++i].toInt();
        else
            options.site = arguments[i];
    }
    if (options.site.isEmpty() || options.starts < 1 || options.seconds < 1 || options.compositorPairs < 0
        || options.firstLaunches < 0 || options.sessionStarts < 0)
        fail("usage: app-session-bench <published demo site> [--starts N] [--seconds S] [--app PROGRAM]"
             " [--compare PROGRAM] [--host PROGRAM] [--starts-only] [--compositor-pairs N] [--performer ID]"
             " [--during-start MS] [--first-launches N] [--session-starts N]");
    return options;
}

// One program's resident memory at the end of play, split as Resident splits
// it.
void printMemory(const char* program, qint64 pid, const Resident& resident, double peakRss)
{
    std::printf("  resident memory of the %s: %.1f MiB now, %.1f MiB at most, %.1f MiB high-water mark\n", program,
        resident.total, peakRss, memoryMiB(pid, "VmHWM"));
    std::printf("    private %.1f MiB (heap %.1f MiB, other anonymous %.1f MiB: arenas, thread stacks, the QML engine's"
                " heap); mapped files %.1f MiB (the program, libraries, fonts); shared with the X server %.1f MiB\n",
        resident.anonymous(), resident.heap, resident.otherAnonymous, resident.files, resident.sharedMemory);
    std::printf("    proportional share %.1f MiB, private dirty %.1f MiB\n", resident.proportional, resident.privateDirty);
    std::string files;
    for (const auto& [mib, name] : resident.largestFiles) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.1f", mib);
        files += (files.empty() ? "" : ", ") + name + figure;
    }
    std::printf("    largest mapped files (MiB): %s\n", files.c_str());
}

// CPU and memory over `seconds` of play: the app, the widget host, and the X
// server with its compositor.
void measurePlaying(qint64 app, qint64 host, int seconds, const char* situation)
{
    const std::vector<qint64> display = displayServerProcesses();
    const double appStart = cpuSeconds(app);
    const double hostStart = cpuSeconds(host);
    const double displayStart = cpuSeconds(display);
    const auto began = Clock::now();
    double appPeak = 0;
    double hostPeak = 0;
    while (Clock::now() - began < std::chrono::seconds(seconds)) {
        QThread::msleep(500);
        appPeak = std::max(appPeak, residentMemory(app).total);
        hostPeak = std::max(hostPeak, residentMemory(host).total);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    const double appCpu = (cpuSeconds(app) - appStart) / elapsed * 100;
    const double hostCpu = (cpuSeconds(host) - hostStart) / elapsed * 100;
    const double displayShare = (cpuSeconds(display) - displayStart) / elapsed * 100;
    const Resident appResident = residentMemory(app);
    const Resident hostResident = residentMemory(host);
    std::printf("playing on 3x3, %s, over %.0f s:\n", situation, elapsed);
    std::printf("  CPU: app %.2f %%, widget host %.2f %%, together %.2f %% of one core; X server and compositor %.2f %%"
                " (%zu processes)\n",
        appCpu, hostCpu, appCpu + hostCpu, displayShare, display.size());
    printMemory("app", app, appResident, appPeak);
    printMemory("widget host", host, hostResident, hostPeak);
    // Pages the two share (libraries, fonts) count twice in the resident sum
    // and once, split between them, in the proportional one.
    std::printf("  app and widget host together: resident %.1f MiB, proportional share %.1f MiB, private %.1f MiB"
                " (heap %.1f MiB)\n",
        appResident.total + hostResident.total, appResident.proportional + hostResident.proportional,
        appResident.anonymous() + hostResident.anonymous(), appResident.heap + hostResident.heap);
}

// One start to the drawn home page: how long it took, and the app's resident
// memory then (now and its high-water mark), in MiB.
struct Start {
    double ms = 0;
    double residentMiB = 0;
    double peakMiB = 0;
};

// Waits until the start of `launch` shows the drawn home page.
void awaitHomePage(const WindowSystem& windows, QProcess& launch)
{
    std::optional<WindowInfo> window;
    if (!waitUntil([&] {
            if (!window)
                window = mainWindow(windows, launch.processId());
            return window && drawn(screenArea(windows, *window->bounds));
        }, std::chrono::seconds(120)))
        fail("the home page did not show");
}

// Starts `program` on the installed content and stops it once its main window
// shows the drawn home page.
Start timeStart(Processes& processes, const WindowSystem& windows, const QString& program)
{
    const auto began = Clock::now();
    QProcess& launch = processes.start(program, {});
    awaitHomePage(windows, launch);
    Start start;
    start.ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    start.residentMiB = memoryMiB(launch.processId(), "VmRSS");
    start.peakMiB = memoryMiB(launch.processId(), "VmHWM");
    Processes::stop(launch);
    return start;
}

// What a start answers while it is under way: how long it took, in ms, and
// the status the answering process ended with.
struct Answer {
    double ms = 0;
    int status = 0;
};

int statusOf(const QProcess& process)
{
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A second start of the program `delay` after a start began: how long it
// took to hand its request over and end.
Answer secondStartDuring(Processes& processes, const User& user, const WindowSystem& windows, const QString& program,
    std::chrono::milliseconds delay)
{
    QProcess& launch = processes.start(program, {});
    QThread::msleep(std::uint64_t(delay.count()));
    QProcess second;
    second.setProcessEnvironment(user.environment);
    const auto began = Clock::now();
    second.start(program, {});
    if (!second.waitForFinished(60000))
        fail("the second start did not end");
    const Answer answer {std::chrono::duration<double, std::milli>(Clock::now() - began).count(), statusOf(second)};
    awaitHomePage(windows, launch);
    Processes::stop(launch);
    return answer;
}

// SIGTERM `delay` after a start began: how long the app took to end.
Answer quitDuring(Processes& processes, const QString& program, std::chrono::milliseconds delay)
{
    QProcess& launch = processes.start(program, {});
    QThread::msleep(std::uint64_t(delay.count()));
    const auto began = Clock::now();
    ::kill(pid_t(launch.processId()), SIGTERM);
    if (!launch.waitForFinished(60000))
        fail("the app did not end after SIGTERM");
    return {std::chrono::duration<double, std::milli>(Clock::now() - began).count(), statusOf(launch)};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One figure of every run, in the runs' order.
template <class Run>
std::vector<double> figuresOf(const std::vector<Run>& runs, double Run::*figure)
{
    std::vector<double> values;
    for (const Run& run : runs)
        values.push_back(run.*figure);
    return values;
}

template <class Run>
double medianOf(const std::vector<Run>& runs, double Run::*figure)
{
    return median(figuresOf(runs, figure));
}

void printAnswers(const std::string& what, const std::vector<Answer>& answers)
{
    std::vector<double> ms = figuresOf(answers, &Answer::ms);
    std::sort(ms.begin(), ms.end());
    std::string statuses;
    for (const Answer& answer : answers)
        statuses += (statuses.empty() ? "" : " ") + std::to_string(answer.status);
    std::printf("%s: median %.0f ms, fastest %.0f ms, slowest %.0f ms (%zu runs), statuses %s\n", what.c_str(),
        median(ms), ms.front(), ms.back(), ms.size(), statuses.c_str());
}

void printStarts(const std::string& what, const std::vector<Start>& starts)
{
    std::vector<double> ms = figuresOf(starts, &Start::ms);
    std::sort(ms.begin(), ms.end());
    std::printf("cold start to the home page%s: median %.0f ms, fastest %.0f ms, slowest %.0f ms (%zu starts)\n",
        what.c_str(), median(ms), ms.front(), ms.back(), ms.size());
    std::printf("  resident memory of the app as the home page shows: median %.1f MiB, high-water mark median %.1f MiB\n",
        medianOf(starts, &Start::residentMiB), medianOf(starts, &Start::peakMiB));
}

// CPU over one period of play, in % of one core.
struct CpuShares {
    double app = 0;
    double host = 0;
    double server = 0;
    double compositor = 0;
};

CpuShares cpuOver(qint64 app, qint64 host, const std::vector<qint64>& servers, qint64 compositor, int seconds)
{
    const double appStart = cpuSeconds(app);
    const double hostStart = cpuSeconds(host);
    const double serverStart = cpuSeconds(servers);
    const double compositorStart = compositor ? cpuSeconds(compositor) : 0;
    const auto began = Clock::now();
    QThread::sleep(std::uint64_t(seconds));
    const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
    CpuShares shares;
    shares.app = (cpuSeconds(app) - appStart) / elapsed * 100;
    shares.host = (cpuSeconds(host) - hostStart) / elapsed * 100;
    shares.server = (cpuSeconds(servers) - serverStart) / elapsed * 100;
    shares.compositor = compositor ? (cpuSeconds(compositor) - compositorStart) / elapsed * 100 : 0;
    return shares;
}

// The stage played in turns with a compositing manager and without one, where
// the window is cut to what the performer paints: `pairs` periods of each,
// the order alternating so that both meet the same load, each period after
// the switch has settled.
void measureCompositorPairs(Processes& processes, qint64 app, qint64 host, int pairs, int seconds)
{
    if (x11CompositingManagerRuns())
        fail("--compositor-pairs needs a session without a compositing manager (PELLOWMAR_X_COMPOSITOR=none)");
    const std::vector<qint64> servers = displayServerProcesses();
    const auto settle = [](bool compositing) {
        if (!waitUntil([&] { return x11CompositingManagerRuns() == compositing; }, std::chrono::seconds(20)))
            fail(compositing ? "xcompmgr did not start" : "xcompmgr did not stop");
        QThread::sleep(2);
    };
    std::vector<CpuShares> composited;
    std::vector<CpuShares> cut;
    for (int pair = 0; pair < pairs; ++pair) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == (pair % 2 == 0)) {
                QProcess& manager = processes.start(QStringLiteral("xcompmgr"), {});
                settle(true);
                composited.push_back(cpuOver(app, host, servers, manager.processId(), seconds));
                Processes::stop(manager);
                settle(false);
            } else {
                cut.push_back(cpuOver(app, host, servers, 0, seconds));
            }
        }
    }
    const auto pairedMedian = [&](const std::function<double(const CpuShares&)>& figure) {
        std::vector<double> differences;
        for (std::size_t i = 0; i < cut.size(); ++i)
            differences.push_back(figure(cut[i]) - figure(composited[i]));
        return median(differences);
    };
    std::printf("playing on 3x3, main window closed, %d pairs of %d s, with a compositing manager and without (medians,"
                " %% of one core):\n",
        pairs, seconds);
    std::printf("  with xcompmgr:      app %.2f %%, X server %.2f %%, xcompmgr %.2f %%, widget host %.2f %%\n",
        medianOf(composited, &CpuShares::app), medianOf(composited, &CpuShares::server),
        medianOf(composited, &CpuShares::compositor), medianOf(composited, &CpuShares::host));
    std::printf("  without, window cut: app %.2f %%, X server %.2f %%, widget host %.2f %%\n",
        medianOf(cut, &CpuShares::app), medianOf(cut, &CpuShares::server), medianOf(cut, &CpuShares::host));
    std::printf("  paired difference (cut minus composited): app and X server %+.2f %% (app %+.2f %%, X server %+.2f %%);"
                " with the manager's own CPU %+.2f %%; widget host %+.2f %%\n",
        pairedMedian([](const CpuShares& c) { return c.app + c.server; }),
        pairedMedian([](const CpuShares& c) { return c.app; }), pairedMedian([](const CpuShares& c) { return c.server; }),
        pairedMedian([](const CpuShares& c) { return c.app + c.server + c.compositor; }),
        pairedMedian([](const CpuShares& c) { return c.host; }));
}

// One first launch: the figures --first-launches reports, in ms and MiB.
struct FirstLaunch {
    // The install check refused the content as damaged: installedMs is when
    // it said so, and the app is not waited for further.
    bool refused = false;
    double installedMs = 0;
    double homeMs = 0;
    double settledMs = 0;
    double cpuSeconds = 0;
    double peakMiB = 0;
};

// Starts the widget host of `user`, as the app finds it running on a desktop.
QProcess& startHost(Processes& processes, const User& user, const QString& hostProgram)
{
    QProcess& host = processes.start(hostProgram, {});
    if (!waitUntil([&] {
            QProcess list;
            list.setProcessEnvironment(user.environment);
            list.start(hostProgram, {QStringLiteral("list")});
            return list.waitForFinished(5000) && list.exitStatus() == QProcess::NormalExit && list.exitCode() == 0;
        }, std::chrono::seconds(30), std::chrono::milliseconds(100)))
        fail("the widget host did not answer");
    return host;
}

// The log of an app started with its output kept, read as it comes, so that
// a full pipe never holds the app up.
struct AppLog {
    explicit AppLog(QProcess& app)
        : app(app)
    {
        app.setReadChannel(QProcess::StandardError);
    }

    void listen()
    {
        app.waitForReadyRead(10);
        said += app.readAllStandardError();
    }
    // The install check refused the content as damaged: it logs why.
    bool refused() const { return said.contains("pellowmar.content.check"); }

    QProcess& app;
    QByteArray said;
};

FirstLaunch timeFirstLaunch(
    const Options& options, const QString& program, const QString& origin, const WindowSystem& windows)
{
    User user;
    user.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), origin + "/");
    user.environment.insert(QStringLiteral("PELLOWMAR_SITE_ORIGIN"), origin);
    Processes processes(user);
    startHost(processes, user, options.host);
    SharedStore(user.container()).saveSelection(options.performer);
    const auto current = user.container() / "Library/Application Support/dev.pellowmar.app/CloudContent/current.json";
    const auto since = [](Clock::time_point began) {
        return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    };

    FirstLaunch launch;
    const auto began = Clock::now();
    QProcess& app = processes.start(program, {}, true);
    AppLog log(app);
    if (!waitUntil([&] {
            log.listen();
            return log.refused() || std::filesystem::exists(current);
        }, std::chrono::seconds(600), std::chrono::milliseconds(20)))
        fail("the first launch neither installed the content nor refused it");
    launch.refused = log.refused();
    launch.installedMs = since(began);
    launch.peakMiB = memoryMiB(app.processId(), "VmHWM");
    if (launch.refused) {
        launch.cpuSeconds = cpuSeconds(app.processId());
        Processes::stop(app);
        return launch;
    }
    awaitHomePage(windows, app);
    launch.homeMs = since(began);
    // Settled: twice running, less than 20 ms of CPU in half a second.
    double before = cpuSeconds(app.processId());
    int quiet = 0;
    const auto settleBegan = Clock::now();
    while (quiet < 2 && Clock::now() - settleBegan < std::chrono::seconds(300)) {
        QThread::msleep(500);
        log.listen();
        const double now = cpuSeconds(app.processId());
        quiet = now - before < 0.02 ? quiet + 1 : 0;
        before = now;
    }
    // The quiet second does not count.
    launch.settledMs = since(began) - 1000;
    launch.cpuSeconds = cpuSeconds(app.processId());
    launch.peakMiB = memoryMiB(app.processId(), "VmHWM");
    Processes::stop(app);
    return launch;
}

void printFirstLaunches(const std::string& what, const std::vector<FirstLaunch>& launches)
{
    const std::vector<double> peak = figuresOf(launches, &FirstLaunch::peakMiB);
    std::printf("first launches%s (medians of %zu): content installed %.0f ms, home page %.0f ms, settled %.0f ms;"
                " %.1f CPU seconds, resident high-water mark %.1f MiB (largest %.1f MiB)\n",
        what.c_str(), launches.size(), medianOf(launches, &FirstLaunch::installedMs),
        medianOf(launches, &FirstLaunch::homeMs), medianOf(launches, &FirstLaunch::settledMs),
        medianOf(launches, &FirstLaunch::cpuSeconds), median(peak), *std::max_element(peak.begin(), peak.end()));
}

// With --compare, the two builds take turns, each first every other time.
void measureFirstLaunches(const Options& options, const QString& origin, const WindowSystem& windows)
{
    std::vector<FirstLaunch> ours;
    std::vector<FirstLaunch> compared;
    const auto measure = [&](const QString& program, std::vector<FirstLaunch>& into) {
        const FirstLaunch launch = timeFirstLaunch(options, program, origin, windows);
        if (launch.refused) {
            std::printf("first launch of %s: the content refused as damaged after %.0f ms, %.1f CPU seconds,"
                        " resident high-water mark %.1f MiB\n",
                program.toStdString().c_str(), launch.installedMs, launch.cpuSeconds, launch.peakMiB);
            return;
        }
        std::printf("first launch of %s: content installed %.0f ms, home page %.0f ms, settled %.0f ms;"
                    " %.1f CPU seconds, resident high-water mark %.1f MiB\n",
            program.toStdString().c_str(), launch.installedMs, launch.homeMs, launch.settledMs, launch.cpuSeconds,
            launch.peakMiB);
        into.push_back(launch);
    };
    for (int i = 0; i < options.firstLaunches; ++i) {
        if (!options.compare.isEmpty() && i % 2 == 1)
            measure(options.compare, compared);
        measure(options.app, ours);
        if (!options.compare.isEmpty() && i % 2 == 0)
            measure(options.compare, compared);
    }
    if (!ours.empty())
        printFirstLaunches("", ours);
    if (!compared.empty())
        printFirstLaunches(" of " + options.compare.toStdString(), compared);
}

// The widget host's windows of a widget's size on the desktop now, and the
// processes that show them.
int widgetsShown(const WindowSystem& windows)
{
    int shown = 0;
    for (const WindowInfo& window : windows.windows())
        if (window.windowClass == "dev.pellowmar.widget-host" && window.bounds
            && std::abs(window.bounds->width() - window.bounds->height()) < 1)
            ++shown;
    return shown;
}

std::set<std::int32_t> hostProcessesShown(const WindowSystem& windows)
{
    std::set<std::int32_t> found;
    for (const WindowInfo& window : windows.windows())
        if (window.windowClass == "dev.pellowmar.widget-host" && window.ownerPID)
            found.insert(*window.ownerPID);
    return found;
}

// Ends the session's widget host, whoever started it: its widgets leave the
// desktop and nothing answers on its socket.
void endWidgetHost(const WindowSystem& windows, const User& user, const QString& hostProgram)
{
    for (const std::int32_t pid : hostProcessesShown(windows))
        ::kill(pid, SIGTERM);
    if (!waitUntil([&] {
            if (widgetsShown(windows) > 0)
                return false;
            QProcess list;
            list.setProcessEnvironment(user.environment);
            list.start(hostProgram, {QStringLiteral("list")});
            return list.waitForFinished(5000) && (list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0);
        }, std::chrono::seconds(20), std::chrono::milliseconds(100)))
        fail("the widget host did not end");
}

struct SessionStart {
    double shownMs = 0;
    double playsMs = 0;
    // The app started a second host, which found the first and ended.
    bool secondHost = false;
};

// Starts the app over `cells` placed widgets and waits until the performer
// plays over `grid`: the pixels there keep changing once all the widgets show
// (the widgets appearing one by one are not the performer).
SessionStart timeUntilPlaying(
    Processes& processes, const WindowSystem& windows, const QString& program, const Rect& grid, int cells)
{
    const auto since = [](Clock::time_point began) {
        return std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    };
    SessionStart start;
    const auto began = Clock::now();
    QProcess& app = processes.start(program, {}, true);
    AppLog log(app);
    QImage before;
    int changes = 0;
    if (!waitUntil([&] {
            log.listen();
            if (widgetsShown(windows) < cells) {
                changes = 0;
                return false;
            }
            if (!start.shownMs)
                start.shownMs = since(began);
            const QImage now = screenArea(windows, grid);
            changes = now == before ? 0 : changes + 1;
            before = now;
            return changes >= 5;
        }, std::chrono::seconds(120), std::chrono::milliseconds(100)))
        fail("the performer did not play over the widgets:\n" + log.said.toStdString());
    start.playsMs = since(began);
    log.listen();
    start.secondHost = log.said.contains("already runs");
    Processes::stop(app);
    return start;
}

void printSessionStarts(const std::string& what, const std::vector<SessionStart>& starts)
{
    std::vector<double> plays = figuresOf(starts, &SessionStart::playsMs);
    std::sort(plays.begin(), plays.end());
    std::vector<double> afterShown;
    int secondHosts = 0;
    for (const SessionStart& start : starts) {
        afterShown.push_back(start.playsMs - start.shownMs);
        secondHosts += start.secondHost;
    }
    std::printf("%s: the performer plays at median %.0f ms (fastest %.0f ms, slowest %.0f ms), the widgets show at"
                " median %.0f ms, plays median %.0f ms after they show (%zu starts; a second host started in %d)\n",
        what.c_str(), median(plays), plays.front(), plays.back(), medianOf(starts, &SessionStart::shownMs),
        median(afterShown), starts.size(), secondHosts);
}

// In turn, each kind first every other time: a start with the host running,
// and the first start of a session, where the host is ended before it.
void measureSessionStarts(Processes& processes, const User& user, const WindowSystem& windows, const Options& options,
    const Rect& grid, int cells)
{
    std::vector<SessionStart> running;
    std::vector<SessionStart> first;
    const auto firstOfASession = [&] {
        endWidgetHost(windows, user, options.host);
        first.push_back(timeUntilPlaying(processes, windows, options.app, grid, cells));
    };
    for (int i = 0; i < options.sessionStarts; ++i) {
        if (i % 2 == 1)
            firstOfASession();
        running.push_back(timeUntilPlaying(processes, windows, options.app, grid, cells));
        if (i % 2 == 0)
            firstOfASession();
    }
    printSessionStarts("first start of a session (no widget host running)", first);
    printSessionStarts("start with the widget host running", running);
    // The host the app started is no child of ours.
    endWidgetHost(windows, user, options.host);
}

void runBench(const Options& options)
{
    User user;
    Processes processes(user);
    const auto windows = openX11WindowSystem();

    QProcess& service = processes.start(QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/content-service.sh"), {options.site});
    if (!service.waitForReadyRead(30000))
        fail("the content service did not start");
    const QString origin = QString::fromUtf8(service.readLine()).trimmed();
    user.environment.insert(QStringLiteral("PELLOWMAR_CONTENT_ENDPOINT"), origin + "/");
    user.environment.insert(QStringLiteral("PELLOWMAR_SITE_ORIGIN"), origin);
    if (options.firstLaunches > 0) {
        measureFirstLaunches(options, origin, *windows);
        return;
    }

    const QString& hostProgram = options.host;
    QProcess& host = startHost(processes, user, hostProgram);
    // What the host holds for itself, so that what its widgets add shows.
    QThread::sleep(1);
    {
        const Resident empty = residentMemory(host.processId());
        std::printf("widget host without widgets: resident %.1f MiB, proportional share %.1f MiB, private %.1f MiB"
                    " (heap %.1f MiB)\n",
            empty.total, empty.proportional, empty.anonymous(), empty.heap);
    }

    const QString& app = options.app;
    // The user picked the performer that plays below, so the first launch
    // downloads and installs the content with its files, and the launch that
    // plays starts from installed content as well.
    const Performer* chosen = nullptr;
    for (const Performer& performer : Performer::builtIn())
        if (performer.id == options.performer)
            chosen = &performer;
    if (!chosen)
        fail("no performer " + options.performer);
    SharedStore(user.container()).saveSelection(chosen->id);
    {
        // The first launch downloads the content, checks it and installs it,
        // then shows the home page (the first frame of the model's window),
        // or refuses it as damaged: the install check logs why.
        const auto began = Clock::now();
        QProcess& first = processes.start(app, {}, true);
        const auto current = user.container() / "Library/Application Support/dev.pellowmar.app/CloudContent/current.json";
        AppLog log(first);
        if (!waitUntil(
                [&] {
                    log.listen();
                    return log.refused() || log.said.contains("first frame");
                },
                std::chrono::seconds(300), std::chrono::milliseconds(100)))
            fail("the first launch neither installed the content nor refused it:\n" + log.said.toStdString());
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        if (log.refused()) {
            std::printf("first launch: the content refused as damaged after %.0f ms, %.1f CPU seconds, resident memory"
                        " high-water mark %.1f MiB\n",
                ms, cpuSeconds(first.processId()), memoryMiB(first.processId(), "VmHWM"));
            std::fputs(log.said.constData(), stderr);
            Processes::stop(first);
            return;
        }
        if (!std::filesystem::exists(current))
            fail("the first launch showed its home page without installing the content");
        // The model starts on the new content before the app is stopped.
        QThread::sleep(2);
        log.listen();
        std::fputs(log.said.constData(), stderr);
        std::printf("first launch, installing the content: the home page at %.0f ms, %.1f CPU seconds, resident memory"
                    " high-water mark %.1f MiB\n",
            ms, cpuSeconds(first.processId()), memoryMiB(first.processId(), "VmHWM"));
        Processes::stop(first);
    }

    std::vector<Start> startMs;
    std::vector<Start> compareMs;
    for (int i = 0; i < options.starts; ++i) {
        // In turn, each build first every other time.
        if (!options.compare.isEmpty() && i % 2 == 0)
            compareMs.push_back(timeStart(processes, *windows, options.compare));
        startMs.push_back(timeStart(processes, *windows, app));
        if (!options.compare.isEmpty() && i % 2 == 1)
            compareMs.push_back(timeStart(processes, *windows, options.compare));
    }
    printStarts("", startMs);
    if (!options.compare.isEmpty()) {
        printStarts(" of " + options.compare.toStdString(), compareMs);
        std::vector<double> differences;
        for (std::size_t i = 0; i < startMs.size(); ++i)
            differences.push_back(startMs[i].ms - compareMs[i].ms);
        std::printf("paired difference (this build minus the compared one): median %+.0f ms\n", median(differences));
    }
    if (options.duringStartMs) {
        const std::chrono::milliseconds delay(*options.duringStartMs);
        std::vector<Answer> seconds;
        std::vector<Answer> quits;
        for (int i = 0; i < options.starts; ++i)
            seconds.push_back(secondStartDuring(processes, user, *windows, app, delay));
        for (int i = 0; i < options.starts; ++i)
            quits.push_back(quitDuring(processes, app, delay));
        printAnswers("second start " + std::to_string(delay.count()) + " ms into a start, until it ended", seconds);
        printAnswers("SIGTERM " + std::to_string(delay.count()) + " ms into a start, until the app ended", quits);
    }
    if (options.startsOnly)
        return;

    // A 3x3 story published and its nine widgets placed in order.
    PublishedDesktop publication;
    publication.revision = Uuid::random();
    publication.composition = DesktopComposition::opening(*chosen);
    publication.date = Date::now();
    publication.widgetOrder = std::vector<std::int64_t> {0, 1, 2, 3, 4, 5, 6, 7, 8};
    SharedStore(user.container()).publish(publication);
    const int columns = int(publication.composition.grid.columns);
    const int rows = int(publication.composition.grid.rows);
    for (int slot = 0; slot < rows * columns; ++slot) {
        const int x = gridLeft + (slot % columns) * (widgetSide + widgetGap);
        const int y = gridTop + (slot / columns) * (widgetSide + widgetGap);
        processes.run(hostProgram, {QStringLiteral("add"), QStringLiteral("PellowmarGallerySlot%1").arg(slot + 1),
                                       QStringLiteral("--at"), QStringLiteral("%1,%2").arg(x).arg(y)});
    }
    const Rect grid(gridLeft, gridTop, columns * widgetSide + (columns - 1) * widgetGap,
        rows * widgetSide + (rows - 1) * widgetGap);
    if (options.sessionStarts > 0) {
        // The host shows the nine widgets before the first start.
        if (!waitUntil([&] { return widgetsShown(*windows) >= rows * columns; }, std::chrono::seconds(60)))
            fail("the widgets did not show");
        measureSessionStarts(processes, user, *windows, options, grid, rows * columns);
        return;
    }

    // The app finds them at launch and plays: the pixels over the grid keep
    // changing.
    QProcess& playing = processes.start(app, {});
    QImage before = screenArea(*windows, grid);
    int changes = 0;
    if (!waitUntil([&] {
            const QImage now = screenArea(*windows, grid);
            changes = now == before ? 0 : changes + 1;
            before = now;
            return changes >= 5;
        }, std::chrono::seconds(90), std::chrono::milliseconds(200))) {
        windows->capture(windows->displays().front()).save(QDir::temp().filePath(QStringLiteral("app-session-bench.png")));
        fail("the performer did not play over the widgets (the screen is in "
            + QDir::temp().filePath(QStringLiteral("app-session-bench.png")).toStdString() + ")");
    }
    QThread::sleep(3);
    measurePlaying(playing.processId(), host.processId(), options.seconds, "main window open");

    // Closed as a person closes it; the app keeps playing.
    const std::optional<WindowInfo> window = mainWindow(*windows, playing.processId());
    if (!window)
        fail("the main window is not shown while playing");
    // Asked again now and then, as a person clicks again when a click was
    // missed: a close that comes while the window manager is still busy with
    // the window can go unanswered.
    auto lastAsked = Clock::now();
    closeWindow(window->windowID);
    if (!waitUntil([&] {
            if (!mainWindow(*windows, playing.processId()))
                return true;
            if (Clock::now() - lastAsked > std::chrono::seconds(2)) {
                closeWindow(window->windowID);
                lastAsked = Clock::now();
            }
            return false;
        }, std::chrono::seconds(20)))
        fail("the main window did not close");
    QThread::sleep(3);
    measurePlaying(playing.processId(), host.processId(), options.seconds, "main window closed");
    if (options.compositorPairs > 0)
        measureCompositorPairs(processes, playing.processId(), host.processId(), options.compositorPairs, options.seconds);
    if (playing.state() != QProcess::Running)
        fail("the app stopped while playing");
}
} // namespace

int main(int argc, char** argv)
{
    // Each figure shows as soon as it is measured, also when the output goes
    // to a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QCoreApplication application(argc, argv);
    try {
        runBench(parse(application.arguments()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "app-session-bench: %s\n", error.what());
        return 1;
    }
}
