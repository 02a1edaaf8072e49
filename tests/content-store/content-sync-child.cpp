// One content sync in a process of its own, for the tests that kill it at
// random instants, give it too little room on disk or quit the application
// while it runs.
//
//   content-sync-child <container> <endpoint> <preferred performer> [quit after ms]
//
// Exits 0 after a successful sync, 1 with the error on standard error. With a
// time to quit after, the application object ends then, as the app's does at
// quit, while the sync still holds its library, and the program exits 0.
#include "base/async-worker.h"
#include "content-store/content-library.h"
#include "platform/crypto-library-exit.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-content-service.h"

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace pellowmar;
    // Its requests are signed with the crypto library on worker threads, as
    // the app's are; it ends as the app does.
    keepCryptoLibraryUntilProcessEnd();
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <container> <endpoint> <preferred performer> [quit after ms]\n", argv[0]);
        return 2;
    }
    if (argc == 5) {
        QCoreApplication application(argc, argv);
        // Never destroyed, as a flow still waiting at quit keeps its library.
        auto* library = new ContentLibrary(SharedStore(argv[1]), ContentRemote(argv[2], test::testContentKey()));
        const QCoro::Task<std::optional<std::string>> sync = library->sync(std::string(argv[3]), false, {}, {});
        QTimer::singleShot(std::stoi(argv[4]), &application, &QCoreApplication::quit);
        const int status = application.exec();
        // As the app ends: work still reading the content is not waited for.
        if (!endContentWork(std::chrono::seconds(1))) {
            std::fflush(nullptr);
            ::_exit(status);
        }
        return status;
    }
    test::coreApplication();
    try {
        ContentLibrary library(SharedStore(argv[1]), ContentRemote(argv[2], test::testContentKey()));
        // The test that starts it bounds its run by the pace of a plain sync;
        // this only ends a child that was left alone.
        test::runTask(library.sync(std::string(argv[3]), false, {}, {}), std::chrono::hours(1));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
