#pragma once
// Programs a display test starts beside itself: a child process that is always
// stopped and reaped, and an X server of the test's own (Xvfb, optionally with
// openbox managing its windows) for cases the shared session cannot show.
#include "tests/support/eventually.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pellowmar::test {

using Environment = std::map<std::string, std::string>;

// A program started with the test's environment plus `environment`, its output
// going to `log` (or nowhere). Stopped (TERM, then KILL) and reaped when the
// object goes away, so a failing test leaves nothing running.
class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::vector<std::string>& arguments, const Environment& environment = {},
        const std::filesystem::path& log = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void stop();
    // Ends it at once, as a crash would, and reaps it.
    void kill();

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};


// Waits until a window manager has announced itself on `display`: without one
// no client is listed, and a loaded machine may start it late.
bool waitForWindowManager(const std::string& display, std::chrono::milliseconds deadline = std::chrono::seconds(30));

// An Xvfb of our own on a display number nobody uses, stopped on destruction.
class PrivateXServer {
public:
    struct Options {
        std::string screen = "1920x1080x24"; // Xvfb's -screen 0 argument
        bool windowManager = true; // openbox, so that clients are listed and stacked
    };
    // Throws std::runtime_error when no server could be started.
    static std::unique_ptr<PrivateXServer> start(const Options& options);
    ~PrivateXServer();

    const std::string& display() const { return display_; } // ":N"

private:
    PrivateXServer() = default;
    std::string display_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
};

} // namespace pellowmar::test
