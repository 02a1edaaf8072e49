#pragma once
// A FIFO where a program expects one of its small files. Nothing ever writes to
// it, so a reader that opens it the blocking way waits for good; a reader that
// may run on the test's own thread (QSettings, QLockFile, the update
// framework's start) runs while the trap is set, and the trap lets a stuck
// reader go after a generous deadline, so that a regression fails the test
// instead of hanging the suite.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace pellowmar::test {

class FifoTrap {
public:
    // Makes the FIFO (and its missing parent folders) and starts watching it.
    explicit FifoTrap(std::filesystem::path path, std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Stops watching; the FIFO stays where it is.
    ~FifoTrap();
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Whether a reader was still waiting on the FIFO at the deadline and had
    // to be let go.
    bool heldAReader() const { return heldAReader_; }

private:
    void watch(std::chrono::milliseconds deadline);

    std::filesystem::path path_;
    std::atomic<bool> heldAReader_ {false};
    std::promise<void> stop_;
    std::thread watcher_;
};

} // namespace pellowmar::test
