#include "private-x-server.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/prctl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace pellowmar::test {
namespace {

std::vector<std::string> mergedEnvironment(const Environment& overrides)
{
    Environment merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto split = text.find('=');
        if (split != std::string::npos)
            merged[text.substr(0, split)] = text.substr(split + 1);
    }
    for (const auto& [name, value] : overrides)
        merged[name] = value;
    std::vector<std::string> list;
    for (const auto& [name, value] : merged)
        list.push_back(name + "=" + value);
    return list;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> list;
    for (auto& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Whether the server on `display` answers; with `windowManager`, also whether a
// window manager has announced itself on the root window.
bool answers(const std::string& display, bool windowManager)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    bool ready = xcb_connection_has_error(connection) == 0;
    if (ready && windowManager) {
        static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        auto* property = atom ? xcb_get_property_reply(connection,
                                    xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr)
                              : nullptr;
        ready = property && xcb_get_property_value_length(property) == 4;
        std::free(property);
        std::free(atom);
    }
    xcb_disconnect(connection);
    return ready;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const Environment& environment,
    const std::filesystem::path& log)
{
    // Everything the child needs is prepared before the fork: between fork and
    // exec only async-signal-safe calls are made.
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = mergedEnvironment(environment);
    auto argv = pointers(argumentTexts);
    auto envp = pointers(environmentTexts);
    const std::string output = log.empty() ? std::string("/dev/null") : log.string();
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(errno));
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that crashes takes its servers and hosts with it.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0 && out >= 0) {
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execvpe(argv[0], argv.data(), envp.data());
        }
        const int error = errno;
        [[maybe_unused]] const auto written = ::write(failure[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(failure[1]);
    int error = pid_ < 0 ? errno : 0;
    if (pid_ > 0 && ::read(failure[0], &error, sizeof error) == sizeof error) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
    }
    ::close(failure[0]);
    if (error != 0)
        throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(error));
}

ChildProcess::~ChildProcess() { stop(); }

bool ChildProcess::running()
{
    if (reaped_)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_)
        reaped_ = true;
    return !reaped_;
}

void ChildProcess::stop()
{
    if (!running())
        return;
    ::kill(pid_, SIGTERM);
    if (!eventually([this] { return !running(); }, std::chrono::seconds(5))) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
    }
}

void ChildProcess::kill()
{
    if (!running())
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
}

bool waitForWindowManager(const std::string& display, std::chrono::milliseconds deadline)
{
    return eventually([&] { return answers(display, true); }, deadline);
}

std::unique_ptr<PrivateXServer> PrivateXServer::start(const Options& options)
{
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    // Numbers above the shared session's range; another run may still take
    // the same one first, in which case our server exits and we move on.
    std::mt19937 random(std::random_device {}());
    const int first = 500 + int(random() % 400);
    for (int attempt = 0; attempt < 40 && !server->server_; ++attempt) {
        const int number = first + attempt;
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (std::filesystem::exists(lock) || std::filesystem::exists(socket))
            continue;
        const std::string display = ":" + std::to_string(number);
        // -noreset: by default the server resets when its last client leaves,
        // and a client connecting during that reset (openbox right after our
        // probe) is refused.
        auto child = std::make_unique<ChildProcess>(std::vector<std::string> {
            "Xvfb", display, "-screen", "0", options.screen, "-nolisten", "tcp", "-noreset"});
        const bool up = eventually([&] { return !child->running() || answers(display, false); }, std::chrono::seconds(15));
        // Our server must still be the one answering: a lost race for the
        // number ends it at once.
        if (up && child->running()) {
            server->display_ = display;
            server->server_ = std::move(child);
        }
    }
    if (!server->server_)
        throw std::runtime_error("no Xvfb could be started on a free display");
    if (options.windowManager) {
        server->windowManager_ = std::make_unique<ChildProcess>(
            std::vector<std::string> {"openbox"}, Environment {{"DISPLAY", server->display_}});
        if (!waitForWindowManager(server->display_))
            throw std::runtime_error("openbox did not start on " + server->display_);
    }
    return server;
}

PrivateXServer::~PrivateXServer()
{
    // The window manager first, so that it does not outlive its display.
    windowManager_.reset();
    server_.reset();
}

} // namespace pellowmar::test
