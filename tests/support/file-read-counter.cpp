#include "tests/support/file-read-counter.h"

#include <atomic>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// The file counted, as plain atomics: a read may come from any thread, the
// counter's own included, and must not allocate or lock.
std::atomic<bool> counting {false};
std::atomic<dev_t> countedDevice {0};
std::atomic<ino_t> countedInode {0};
std::atomic<std::size_t> counted {0};

void count(int fd)
{
    if (!counting.load(std::memory_order_acquire))
        return;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_dev == countedDevice.load() && info.st_ino == countedInode.load())
        counted.fetch_add(1);
}

} // namespace

// The C library's own entry points, replaced for the whole program: the
// system calls themselves go to the kernel unchanged.
extern "C" ssize_t read(int fd, void* buffer, std::size_t size)
{
    count(fd);
    return ::syscall(SYS_read, fd, buffer, size);
}

extern "C" ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset)
{
    count(fd);
    return ::syscall(SYS_pread64, fd, buffer, size, offset);
}

extern "C" ssize_t pread64(int fd, void* buffer, std::size_t size, off_t offset)
{
    count(fd);
    return ::syscall(SYS_pread64, fd, buffer, size, offset);
}

extern "C" ssize_t readv(int fd, const struct iovec* pieces, int count_)
{
    count(fd);
    return ::syscall(SYS_readv, fd, pieces, count_);
}

namespace pellowmar::test {

FileReadCounter::FileReadCounter(const std::filesystem::path& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw std::runtime_error("no file to count the reads of: " + file.string());
    countedDevice = info.st_dev;
    countedInode = info.st_ino;
    counted = 0;
    counting.store(true, std::memory_order_release);
}

FileReadCounter::~FileReadCounter()
{
    counting.store(false, std::memory_order_release);
}

std::size_t FileReadCounter::reads() const
{
    return counted.load();
}

} // namespace pellowmar::test
