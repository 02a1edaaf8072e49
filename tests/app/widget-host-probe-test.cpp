// The app's probe of the widget host (startWidgetHostIfNeeded) against a host
// that listens: it closes its own socket once, after connectToServer has
// returned, and no other descriptor of the process. Qt emits `connected`
// inside connectToServer and closes the connecting descriptor once more after
// the signal, so a probe that closed its socket inside the signal had that
// number closed twice: when another thread opened a descriptor in between
// (a connection to the content service, a file being written), the second
// close took it. Here that thread is made certain: while armed, the number
// that a close frees is taken at once by a copy of a pipe's descriptor, which
// must still be open, and still that pipe, once the probe has gone.
//
// A program of its own: it puts its own close() before the C library's, for
// Qt's closes too.
#include "app/widget-host-start.h"
#include "platform/widget-host-socket.h"
#include "tests/support/async-test.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The copy to put in the place of a freed descriptor (none: -1), and which
// descriptor's place (any: -1).
std::atomic<int> reoccupyWith {-1};
std::atomic<int> reoccupyOnly {-1};
// The descriptor whose place the copy took (none yet: -1).
std::atomic<int> reoccupied {-1};
std::atomic<int> closes {0};
// Closes that found no descriptor under their number.
std::atomic<int> closedNothing {0};

} // namespace

// Every close() of the program comes here first, Qt's included: the program's
// own definition goes before the C library's.
extern "C" int close(int descriptor)
{
    using Close = int (*)(int);
    static const auto real = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
    const int result = real(descriptor);
    const int error = errno;
    ++closes;
    if (result != 0 && error == EBADF)
        ++closedNothing;
    const int with = reoccupyWith.load();
    const int only = reoccupyOnly.load();
    if (result == 0 && with >= 0 && descriptor != with && (only < 0 || only == descriptor)) {
        int none = -1;
        if (reoccupied.compare_exchange_strong(none, descriptor))
            ::dup2(with, descriptor);
    }
    errno = error;
    return result;
}

namespace pellowmar {
namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return std::nullopt;
    return Identity {status.st_dev, status.st_ino};
}

// The process's descriptor table: each open descriptor and what it is open on.
std::map<int, Identity> descriptors()
{
    std::map<int, Identity> table;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int descriptor = std::stoi(entry.path().filename().string());
        if (const auto open = identity(descriptor))
            table.emplace(descriptor, *open);
    }
    // The listing's own descriptor is closed once it is done.
    std::erase_if(table, [](const auto& entry) { return ::fcntl(entry.first, F_GETFD) == -1; });
    return table;
}

std::vector<QLocalSocket*> probes()
{
    std::vector<QLocalSocket*> found;
    for (QLocalSocket* socket : QCoreApplication::instance()->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly))
        found.push_back(socket);
    return found;
}

// The test sees Qt's closes, or it would prove nothing.
TEST(WidgetHostProbe, theTestSeesQtsOwnCloses)
{
    test::coreApplication();
    const test::TempDir folder;
    QFile file(QString::fromStdString((folder / "closed").string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const int before = closes.load();
    file.close();
    EXPECT_GT(closes.load(), before);
}

TEST(WidgetHostProbe, closesItsOwnSocketOnceAfterConnectingAndNoOtherDescriptor)
{
    test::coreApplication();
    const test::TempDir runtime;
    std::filesystem::permissions(runtime.path(), std::filesystem::perms::owner_all);
    const test::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime.path().string());
    const QString path = widgetHostSocketPath();
    ASSERT_FALSE(path.isEmpty());
    QLocalServer host;
    ASSERT_TRUE(host.listen(path)) << host.errorString().toStdString();
    int known[2] = {-1, -1};
    ASSERT_EQ(::pipe(known), 0);
    const std::optional<Identity> pipe = identity(known[0]);
    ASSERT_TRUE(pipe);
    // Once unarmed, so that whatever Qt opens and closes on its first
    // connection is over before the descriptors are watched.
    startWidgetHostIfNeeded();
    ASSERT_TRUE(test::runUntil([] { return probes().empty(); }));
    ASSERT_TRUE(test::runUntil([&] { return host.hasPendingConnections(); }));
    while (QLocalSocket* connection = host.nextPendingConnection())
        delete connection;

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(probes().empty());
        const std::map<int, Identity> before = descriptors();
        closedNothing = 0;
        reoccupied = -1;
        reoccupyOnly = -1;
        reoccupyWith = known[0];
        startWidgetHostIfNeeded();

        // Qt connected inside the call, and the probe heard it there: still
        // nothing of the process is closed, the probe's socket included.
        EXPECT_EQ(reoccupied.load(), -1) << "a descriptor was closed inside connectToServer";
        const std::map<int, Identity> during = descriptors();
        int probe = -1;
        for (const auto& [descriptor, open] : during) {
            const auto kept = before.find(descriptor);
            if (kept == before.end())
                probe = descriptor;
            else
                EXPECT_EQ(open, kept->second) << "descriptor " << descriptor << " changed";
        }
        EXPECT_EQ(during.size(), before.size() + 1) << "the probe's socket was closed inside connectToServer";
        ASSERT_NE(probe, -1);
        ASSERT_EQ(probes().size(), 1u);

        // The probe leaves from the event loop; the number it frees is taken
        // at once, and nothing closes it again.
        if (reoccupied.load() == -1)
            reoccupyOnly = probe;
        ASSERT_TRUE(test::runUntil([] { return probes().empty(); }));
        reoccupyWith = -1;
        EXPECT_EQ(reoccupied.load(), probe) << "the probe did not close its socket";
        EXPECT_EQ(identity(probe), pipe) << "the probe's descriptor was closed a second time";
        EXPECT_EQ(closedNothing.load(), 0) << "a close found no descriptor";
        const std::map<int, Identity> after = descriptors();
        for (const auto& [descriptor, open] : before) {
            const auto kept = after.find(descriptor);
            ASSERT_NE(kept, after.end()) << "descriptor " << descriptor << " was closed";
            EXPECT_EQ(kept->second, open) << "descriptor " << descriptor << " changed";
        }
        if (reoccupied.load() >= 0 && reoccupied.load() != known[0] && reoccupied.load() != known[1])
            ::close(reoccupied.load());
        // The host heard the probe.
        ASSERT_TRUE(test::runUntil([&] { return host.hasPendingConnections(); }));
        while (QLocalSocket* connection = host.nextPendingConnection())
            delete connection;
    }
    ::close(known[0]);
    ::close(known[1]);
}

} // namespace
} // namespace pellowmar
