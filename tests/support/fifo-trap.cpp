#include "tests/support/fifo-trap.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace pellowmar::test {

FifoTrap::FifoTrap(std::filesystem::path path, std::chrono::milliseconds deadline)
    : path_(std::move(path))
{
    std::filesystem::create_directories(path_.parent_path());
    if (::mkfifo(path_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the FIFO " + path_.string());
    watcher_ = std::thread([this, deadline] { watch(deadline); });
}

FifoTrap::~FifoTrap()
{
    stop_.set_value();
    watcher_.join();
}

void FifoTrap::watch(std::chrono::milliseconds deadline)
{
    auto stopped = stop_.get_future();
    if (stopped.wait_for(deadline) == std::future_status::ready)
        return;
    // Opening the FIFO for writing succeeds only while a reader has it open,
    // and closing it again ends that reader's wait with an empty file.
    do {
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            heldAReader_ = true;
            ::close(writer);
        }
    } while (stopped.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
}

} // namespace pellowmar::test
