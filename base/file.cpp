/*
 * Wraps POSIX calls for the product's file access, turning each failure into a FileError that
 * carries the path and errno. Writes go either through an atomic replace (temporary file, fsync,
 * rename, folder fsync) or through FileOutput, which truncates in place. Reads go through
 * FileInput, which is limited to regular files and to a byte bound checked at open and again on
 * every read. The path helpers decide containment lexically and fall back to canonical paths only
 * when a link is in the way.
 */
#include "base/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace pellowmar {

namespace fs = std::filesystem;

namespace {
// Produces text such as: Couldn't read "/a/b": No such file or directory.
std::string describe(const std::string& operation, const fs::path& path, int errorNumber)
{
    return "Couldn't " + operation + " \"" + path.string() + "\": " + std::strerror(errorNumber);
}

// Owns a raw descriptor and closes it at scope exit unless release() hands it on; -1 means nothing
// is owned.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// write may take fewer bytes than asked, so the loop drops what was written and tries again. EINTR
// retries; any other error throws with its errno.
void writeAll(int fd, std::string_view bytes, const fs::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
} // namespace

FileError::FileError(std::string operation, fs::path path, int errorNumber)
    : std::runtime_error(describe(operation, path, errorNumber))
    , path_(std::move(path))
    , errorNumber_(errorNumber)
{
}

// create_directories gives no error when the path already exists as something else, so the folder
// check afterwards reports such a path as ENOTDIR.
void createDirectories(const fs::path& path)
{
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        throw FileError("create the folder", path, error.value());
    if (!fs::is_directory(path, error))
        throw FileError("create the folder", path, ENOTDIR);
}

void writeFileAtomically(const fs::path& path, std::string_view bytes)
{
    // The temporary file lives in the target's own folder, so the rename stays on one filesystem
    // and replaces the target in one step.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    createDirectories(folder);
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    // mkstemp overwrites the six X in place with the unique name it created, which is why the name
    // is read back from the pattern afterwards.
    FileDescriptor fd(::mkstemp(pattern.data()));
    if (fd.get() < 0)
        throw FileError("create a temporary file for", path, errno);
    const fs::path temporary = pattern;
    try {
        ::fchmod(fd.get(), 0644);
        writeAll(fd.get(), bytes, path);
        // Flushing before the rename keeps the name from ever pointing at content not yet on disk
        // after a crash.
        if (::fsync(fd.get()) != 0)
            throw FileError("flush", path, errno);
        // release() hands the descriptor over so the guard won't close it a second time, and a
        // failing close is still reported.
        if (::close(fd.release()) != 0)
            throw FileError("close", path, errno);
        // Readers see either the old file or the whole new one, never a partial write.
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw FileError("replace", path, errno);
    } catch (...) {
        ::unlink(temporary.c_str());
        // The temporary file is gone by now, so the target is left exactly as it was.
        throw;
    }
    // Make the rename itself durable.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Failure to open or flush the folder is ignored; by then the new content is already in place.
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

namespace {
// Lets code that takes a FileWriter reach writeFileAtomically.
class AtomicFileWriter final : public FileWriter {
public:
    void writeAtomically(const fs::path& path, std::string_view bytes) const override
    {
        writeFileAtomically(path, bytes);
    }
};
} // namespace

// One instance, built on first use; a function-local static is initialised once, even when several
// threads arrive at the same time.
const FileWriter& atomicFileWriter()
{
    static const AtomicFileWriter writer;
    return writer;
}

// Not atomic: the file is truncated and rewritten in place.
void writeFile(const fs::path& path, std::string_view bytes)
{
    writeFile(path, std::vector<std::string_view> {bytes});
}

// Pieces are written in order. If a write throws, the FileOutput destructor closes the file, which
// keeps whatever was written so far.
void writeFile(const fs::path& path, const std::vector<std::string_view>& pieces)
{
    FileOutput file = FileOutput::create(path);
    for (const std::string_view piece : pieces)
        file.write(piece);
    file.close();
}

FileOutput::FileOutput(int fd, fs::path path)
    : fd_(fd)
    , path_(std::move(path))
{
}

// The moved-from object gets -1, so only one of the two ever closes the descriptor.
FileOutput::FileOutput(FileOutput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
{
}

// A close failure is not seen here; call close() to have it thrown.
FileOutput::~FileOutput()
{
    if (fd_ >= 0)
        ::close(fd_);
}

FileOutput FileOutput::create(fs::path path)
{
    // O_TRUNC drops old content, O_NOFOLLOW refuses a link as the last component, and 0644 applies
    // only to a newly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw FileError("write", path, errno);
    return FileOutput(fd, std::move(path));
}

void FileOutput::write(std::string_view bytes)
{
    // After close() or a move, fd_ is -1, so a write throws EBADF instead of reaching the system.
    if (fd_ < 0)
        throw FileError("write", path_, EBADF);
    writeAll(fd_, bytes, path_);
}

void FileOutput::close()
{
    // fd_ becomes -1 before the result is checked, so a second close() and the destructor do
    // nothing even when this one failed.
    if (fd_ >= 0 && ::close(std::exchange(fd_, -1)) != 0)
        throw FileError("close", path_, errno);
}

// Only a missing file gives nullopt; any other open failure throws, including a link refused under
// FollowLinks::no. O_NONBLOCK stays set, which has no effect on reads of a regular file.
std::optional<FileInput> FileInput::openIfExists(const fs::path& path, FollowLinks follow, std::size_t maxBytes)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer, for good when
    // there is none; a terminal could become the controlling one.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (follow == FollowLinks::no)
        flags |= O_NOFOLLOW;
    FileDescriptor fd(::open(path.c_str(), flags));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        throw FileError("read", path, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw FileError("read", path, errno);
    if (S_ISDIR(info.st_mode))
        throw FileError("read", path, EISDIR);
    // A FIFO, a device or a socket has no end a reader can count on.
    if (!S_ISREG(info.st_mode))
        throw FileError("read", path, EINVAL);
    // The size at open is checked here; readOnce checks again as bytes arrive, in case the file
    // has grown since.
    if (static_cast<std::size_t>(info.st_size) > maxBytes)
        throw FileError("read", path, EFBIG);
    return FileInput(fd.release(), path, maxBytes, static_cast<std::size_t>(info.st_size));
}

// Same as openIfExists, except that absence becomes an ENOENT error.
FileInput FileInput::open(const fs::path& path, FollowLinks follow, std::size_t maxBytes)
{
    std::optional<FileInput> input = openIfExists(path, follow, maxBytes);
    if (!input)
        throw FileError("read", path, ENOENT);
    return std::move(*input);
}

FileInput::FileInput(int fd, fs::path path, std::size_t maxBytes, std::size_t sizeAtOpen)
    : fd_(fd)
    , path_(std::move(path))
    , maxBytes_(maxBytes)
    , sizeAtOpen_(sizeAtOpen)
{
}

// Takes the buffered bytes along with the descriptor, so a read after the move continues at the
// same place.
FileInput::FileInput(FileInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , path_(std::move(other.path_))
    , maxBytes_(other.maxBytes_)
    , sizeAtOpen_(other.sizeAtOpen_)
    , total_(other.total_)
    , block_(std::move(other.block_))
    , at_(std::exchange(other.at_, 0))
    , end_(std::exchange(other.end_, 0))
{
}

FileInput::~FileInput()
{
    if (fd_ >= 0)
        ::close(fd_); // nothing was written: a failed close loses nothing
}

// Counts every byte across all calls. For example, with maxBytes 10 and a file grown to 12, the
// read that brings the total to 12 throws, even though it has already filled the buffer.
std::size_t FileInput::readOnce(char* bytes, std::size_t size)
{
    if (fd_ < 0)
        throw FileError("read", path_, EBADF);
    for (;;) {
        const ssize_t count = ::read(fd_, bytes, size);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FileError("read", path_, errno);
        }
        // The file may grow while it is read.
        total_ += static_cast<std::size_t>(count);
        if (total_ > maxBytes_)
            throw FileError("read", path_, EFBIG);
        return static_cast<std::size_t>(count);
    }
}

// Serves leftover block bytes first. A request of at least blockBytes is read straight into the
// caller's buffer; a smaller one refills the block and keeps the surplus for later calls. The
// result is short only when a read returns 0 at the end of the file.
std::size_t FileInput::read(void* buffer, std::size_t size)
{
    auto* bytes = static_cast<char*>(buffer);
    std::size_t done = std::min(size, end_ - at_);
    if (done > 0)
        std::memcpy(bytes, block_.get() + at_, done);
    at_ += done;
    // A reader of large pieces keeps a buffer of its own: once a read of one
    // takes what the small reads before it left in the block, the block is
    // let go, so the two are not held side by side for the rest of the file.
    if (block_ && at_ == end_ && done == size && size > blockBytes / 2) {
        // Reached only when the leftovers were used up exactly and the request exceeded half a
        // block.
        block_.reset();
        at_ = end_ = 0;
    }
    bool direct = false;
    while (done < size) {
        const std::size_t left = size - done;
        // Once a read went straight to the caller, the rest does too: a
        // short read there is the file's end, not a reason to take a block.
        if (left >= blockBytes || direct) {
            const std::size_t count = readOnce(bytes + done, left);
            if (count == 0)
                break;
            done += count;
            direct = true;
            continue;
        }
        // The block is made only once a small read needs it, so readers of large pieces never
        // allocate one.
        if (!block_)
            block_ = std::make_unique<char[]>(blockBytes);
        at_ = 0;
        // A block that fills less than the request is copied whole; the loop then reads again, and
        // a 0 there ends the call.
        end_ = readOnce(block_.get(), blockBytes);
        if (end_ == 0)
            break;
        const std::size_t given = std::min(left, end_);
        std::memcpy(bytes + done, block_.get(), given);
        at_ = given;
        done += given;
    }
    return done;
}

// Answers false only when the file is absent. sizeAtOpen, if asked for, is set before the first
// piece.
bool readFilePieces(const fs::path& path, FollowLinks follow, std::size_t maxBytes,
    const std::function<void(std::string_view)>& piece, std::size_t* sizeAtOpen)
{
    std::optional<FileInput> input = FileInput::openIfExists(path, follow, maxBytes);
    if (!input)
        return false;
    if (sizeAtOpen)
        *sizeAtOpen = input->sizeAtOpen();
    // The buffer is exactly blockBytes long, so every read takes the direct path and FileInput
    // never allocates its block here.
    char buffer[FileInput::blockBytes];
    for (;;) {
        const std::size_t count = input->read(buffer, sizeof buffer);
        if (count > 0)
            piece(std::string_view(buffer, count));
        // A short piece means the end of the file; a file whose size is a whole number of buffers
        // ends with an extra read that returns 0.
        if (count < sizeof buffer)
            break;
    }
    return true;
}

std::optional<std::string> readFileIfExists(const fs::path& path, FollowLinks follow, std::size_t maxBytes)
{
    std::string bytes;
    std::size_t size = 0;
    const bool found = readFilePieces(
        path, follow, maxBytes,
        [&](std::string_view piece) {
            // Reserves the size seen at open once, on the first piece; bytes from later growth are
            // appended. An empty file gives an empty string.
            if (bytes.empty())
                bytes.reserve(size);
            bytes.append(piece);
        },
        &size);
    if (!found)
        return std::nullopt;
    return bytes;
}

std::string readFile(const fs::path& path, FollowLinks follow, std::size_t maxBytes)
{
    auto bytes = readFileIfExists(path, follow, maxBytes);
    if (!bytes)
        throw FileError("read", path, ENOENT);
    return std::move(*bytes);
}

// A missing path, or one under a component that is not a folder (ENOTDIR), counts as absent. Any
// other lstat failure answers false.
bool isAbsentOrRegularFile(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    // A link counts by what it leads to; a dangling one is no file either.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
        return false;
    return S_ISREG(info.st_mode);
}

// Purely lexical: "a/../b" is refused even though it stays inside, while "./x" passes. A NUL byte
// is refused because path calls would stop reading there.
bool isContainedRelativePath(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos)
        return false;
    const fs::path path(name);
    if (path.is_absolute() || path.has_root_name() || path.has_root_directory())
        return false;
    for (const auto& part : path) {
        if (part == "..")
            return false;
    }
    return true;
}

// Both paths must exist, since canonical resolves every link. Comparing component by component
// keeps "/data/ab" from counting as inside "/data/a", as a plain string prefix would; equal paths
// count as inside.
bool resolvesInside(const fs::path& folder, const fs::path& path)
{
    std::error_code error;
    const fs::path base = fs::canonical(folder, error);
    if (error)
        return false;
    const fs::path target = fs::canonical(path, error);
    if (error)
        return false;
    auto baseIt = base.begin();
    auto targetIt = target.begin();
    for (; baseIt != base.end(); ++baseIt, ++targetIt) {
        if (targetIt == target.end() || *baseIt != *targetIt)
            return false;
    }
    return true;
}

bool staysInside(const fs::path& folder, const fs::path& relative)
{
    std::error_code error;
    const fs::path path = folder / relative;
    // A path that does not exist, even under a missing folder, counts as inside. symlink_status
    // looks at the link itself, so a dangling link counts as existing.
    if (!fs::exists(fs::symlink_status(path, error)))
        return true;
    // An absolute path or one with ".." can only be judged by where it resolves, which is false
    // when a link on the way dangles.
    if (!isContainedRelativePath(relative.generic_string()))
        return resolvesInside(folder, path);
    // Without a link on the way and without "..", the path cannot leave.
    fs::path prefix = folder;
    for (const fs::path& part : relative) {
        prefix /= part;
        // One link on any prefix could lead elsewhere, so that case also goes to the canonical
        // comparison.
        if (fs::is_symlink(fs::symlink_status(prefix, error)))
            return resolvesInside(folder, path);
    }
    return true;
}

} // namespace pellowmar
