// The allocator settings of a long-running program, on the C library that the
// app runs on: worker threads share one arena, and memory freed in the middle
// of the heap goes back to the system when asked.
#include "platform/freed-memory.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace pellowmar {
namespace {

// The arenas the allocator has made so far, from its own report.
int arenaCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string report(text, size);
    std::free(text);
    int count = 0;
    for (std::size_t at = report.find("<heap nr="); at != std::string::npos; at = report.find("<heap nr=", at + 1))
        ++count;
    return count;
}

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * std::size_t(::sysconf(_SC_PAGESIZE));
}

TEST(FreedMemory, ThreadsShareOneArena)
{
    const int before = arenaCount();
    limitRetainedMemory();
    // Threads that allocate at the same time each want an arena of their own.
    constexpr int threads = 6;
    std::barrier allocated(threads);
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&allocated] {
            void* block = std::malloc(4096);
            allocated.arrive_and_wait();
            std::free(block);
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_LE(arenaCount(), std::max(1, before));
}

TEST(FreedMemory, FreedHeapPagesGoBackToTheSystem)
{
    // 64 MiB of small blocks, all freed but the last, which keeps the heap's
    // top from shrinking by itself.
    constexpr std::size_t blockSize = 1024;
    constexpr std::size_t total = std::size_t(64) << 20;
    std::vector<char*> blocks;
    blocks.reserve(total / blockSize);
    for (std::size_t i = 0; i < total / blockSize; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(blockSize)));
        blocks.back()[0] = 1;
        blocks.back()[blockSize - 1] = 1;
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i)
        std::free(blocks[i]);
    const std::size_t held = residentBytes();
    returnFreedMemory();
    EXPECT_LT(residentBytes(), held - total / 2);
    std::free(blocks.back());
}

} // namespace
} // namespace pellowmar
