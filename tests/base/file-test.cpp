/*
 * Checks base/file against real files in a temporary folder: atomic writes that replace a whole
 * file, reads that refuse anything but a regular file within a size limit, the piecewise FileInput
 * reader and the system reads it costs, and the checks that keep a relative name or a resolved
 * path inside a folder. A FIFO from tests/support is checked after the refusals, and a counter of
 * system reads is checked against the number of blocks.
 */
#include "base/file.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/file-read-counter.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace pellowmar;
namespace fs = std::filesystem;

TEST(AtomicFile, CreatesFoldersReplacesAndLeavesNoTemporaryFiles)
{
    test::TempDir dir;
    const fs::path target = dir / "a/b/state.json";
    writeFileAtomically(target, "first");
    writeFileAtomically(target, "second");
    EXPECT_EQ(readFile(target), "second");
    // The entries left in the folder are counted: exactly one means that neither write left a
    // temporary file beside state.json.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(target.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile)
{
    test::TempDir dir;
    const fs::path target = dir / "state.json";
    writeFileAtomically(target, "old");
    // A folder where the file's parent should be makes the write fail.
    fs::create_directories(dir / "blocked");
    writeFileAtomically(dir / "blocked-file", "x");
    // The parent of inner.json is a regular file, so its folder cannot be made and the write
    // throws FileError; the target written earlier must still read "old".
    EXPECT_THROW(writeFileAtomically(dir / "blocked-file/inner.json", "new"), FileError);
    EXPECT_EQ(readFile(target), "old");
}

TEST(ReadFile, MissingLinksAndLimits)
{
    test::TempDir dir;
    EXPECT_FALSE(readFileIfExists(dir / "absent"));
    EXPECT_THROW(readFile(dir / "absent"), FileError);
    const fs::path real = dir.write("real.txt", "12345");
    fs::create_symlink(real, dir / "link.txt");
    EXPECT_EQ(readFile(dir / "link.txt"), "12345");
    // With FollowLinks::no the link itself is refused rather than followed to the regular file it
    // names.
    EXPECT_THROW(readFile(dir / "link.txt", FollowLinks::no), FileError);
    // A limit of 4 bytes on the 5-byte file throws rather than returning a cut-off text.
    EXPECT_THROW(readFile(real, FollowLinks::yes, 4), FileError);
    EXPECT_THROW(readFile(dir.path()), FileError);
}

// What someone put where a small file of ours belongs is read only when it is
// a regular file; anything else fails at once, as an unreadable file.
TEST(ReadFile, OnlyRegularFilesAreReadAndNothingElseIsWaitedOn)
{
    test::TempDir dir;
    const test::FifoTrap fifo(dir / "fifo");
    // Returns the errno carried by the refusal, or 0 when the read went through or found nothing,
    // since readFileIfExists reports absence without throwing.
    const auto refusal = [](const fs::path& path, FollowLinks follow) {
        try {
            readFileIfExists(path, follow, 4096);
        } catch (const FileError& error) {
            return error.errorNumber();
        }
        return 0;
    };
    fs::create_symlink(fifo.path(), dir / "link-to-fifo");
    // A FIFO, a link to one and a character device all fail with EINVAL, and a folder fails with
    // EISDIR.
    EXPECT_EQ(refusal(fifo.path(), FollowLinks::no), EINVAL);
    EXPECT_EQ(refusal(dir / "link-to-fifo", FollowLinks::yes), EINVAL);
    EXPECT_EQ(refusal("/dev/null", FollowLinks::yes), EINVAL);
    EXPECT_EQ(refusal(dir.path(), FollowLinks::no), EISDIR);
    // Checked after all four refusals, so any one of them that opened the FIFO for reading fails
    // here.
    EXPECT_FALSE(fifo.heldAReader());

    EXPECT_TRUE(isAbsentOrRegularFile(dir / "absent"));
    EXPECT_TRUE(isAbsentOrRegularFile(dir.write("regular", "x")));
    // A path below a regular file is accepted as absent, since nothing can stand there.
    EXPECT_TRUE(isAbsentOrRegularFile(dir / "regular/below"));
    fs::create_symlink(dir / "regular", dir / "link-to-regular");
    EXPECT_TRUE(isAbsentOrRegularFile(dir / "link-to-regular"));
    // Unlike a missing file, a dangling link is refused: something stands at the path, and it is
    // not a regular file.
    fs::create_symlink(dir / "absent", dir / "dangling");
    const fs::path others[] {fifo.path(), dir / "link-to-fifo", "/dev/null", dir.path(), dir / "dangling"};
    for (const fs::path& other : others)
        EXPECT_FALSE(isAbsentOrRegularFile(other)) << other;
}

// A file read a piece at a time: its size as it was opened, its bytes to
// its end, and a stop the moment it grows past the limit while it is read.
TEST(FileInput, ReadsToTheEndAndStopsAFileThatGrowsPastTheLimit)
{
    test::TempDir dir;
    EXPECT_FALSE(FileInput::openIfExists(dir / "absent", FollowLinks::no, 8));
    const fs::path file = dir.write("growing", "12345");
    FileInput input = FileInput::open(file, FollowLinks::no, 8);
    // The size as opened is 5 bytes, within the limit of 8.
    EXPECT_EQ(input.sizeAtOpen(), 5u);
    char buffer[16] {};
    EXPECT_EQ(input.read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "123");
    EXPECT_EQ(input.read(buffer, sizeof buffer), 2u) << "the end of the file";
    // Once the reader is at the end, a read returns 0.
    EXPECT_EQ(input.read(buffer, sizeof buffer), 0u);

    FileInput growing = FileInput::open(file, FollowLinks::no, 8);
    // Appending 4 bytes grows the open file to 9 bytes, past the limit of 8, so the next read
    // throws EFBIG.
    std::ofstream(file, std::ios::app) << "6789";
    try {
        growing.read(buffer, sizeof buffer);
        ADD_FAILURE() << "read past the limit";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EFBIG);
    }
    try {
        // A fresh open now sees 9 bytes and is refused at once with the same EFBIG.
        FileInput::open(file, FollowLinks::no, 8);
        ADD_FAILURE() << "opened a file beyond the limit";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), EFBIG);
    }
}

// Whatever pieces a reader asks for, from a byte at a time to more than a
// block, it gets the file's bytes in order, and the file is read a block at a
// time: the system calls follow the bytes, not the pieces.
TEST(FileInput, SmallPiecesCostOneReadABlock)
{
    test::TempDir dir;
    // Five whole blocks and 1234 more bytes, so the file ends partway into a block; each byte
    // depends on its position, so a skipped or repeated byte changes the result.
    std::string bytes(5 * FileInput::blockBytes + 1234, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    const fs::path file = dir.write("pieces", bytes);
    // Each pattern repeats read after read, with pieces smaller than, equal to and larger than a
    // block, so pieces straddle block edges.
    const std::vector<std::vector<std::size_t>> patterns {
        {1}, {12}, {8, 4}, {13, 70000, 4, 3}, {FileInput::blockBytes - 1}, {FileInput::blockBytes, 1}, {200000}};
    for (const std::vector<std::size_t>& pattern : patterns) {
        SCOPED_TRACE(testing::Message() << "pieces of " << testing::PrintToString(pattern));
        test::FileReadCounter counter(file);
        FileInput input = FileInput::open(file, FollowLinks::no, bytes.size());
        std::string read;
        std::vector<char> piece(200000);
        for (std::size_t i = 0;; ++i) {
            const std::size_t asked = pattern[i % pattern.size()];
            const std::size_t given = input.read(piece.data(), asked);
            read.append(piece.data(), given);
            // The loop takes a short piece as the end of the file.
            if (given < asked)
                break;
        }
        EXPECT_EQ(read, bytes);
        // The bound is bytes.size() / blockBytes whole blocks plus three, covering the last
        // partial block and the read that meets the end.
        EXPECT_LE(counter.reads(), bytes.size() / FileInput::blockBytes + 3);
    }
}

TEST(PathContainment, RelativeNamesStayInside)
{
    // A name such as "..a" or "a..b" is an ordinary name; only a whole ".." component climbs.
    for (const char* good : {"a.png", "sprites/hero", "a/./b", "..a", "a..b"})
        EXPECT_TRUE(isContainedRelativePath(good)) << good;
    // An empty name, an absolute path and any ".." that climbs are refused, even "a/..", which
    // only leads back to the folder itself.
    for (const char* bad : {"", "/etc/passwd", "..", "../x", "a/../../x", "a/.."})
        EXPECT_FALSE(isContainedRelativePath(bad)) << bad;

    test::TempDir dir;
    dir.write("content/inside.txt", "x");
    dir.write("outside.txt", "x");
    fs::create_symlink(dir / "outside.txt", dir / "content/escape.txt");
    EXPECT_TRUE(resolvesInside(dir / "content", dir / "content/inside.txt"));
    // resolvesInside follows links: escape.txt lies in content by name but resolves outside it.
    EXPECT_FALSE(resolvesInside(dir / "content", dir / "content/escape.txt"));
    // A missing file does not count as inside.
    EXPECT_FALSE(resolvesInside(dir / "content", dir / "content/missing.txt"));
}
