// The main function of every test program. Tests without a display draw
// offscreen; display tests use the X session they are started in.
#include "base/async-worker.h"
#include "platform/crypto-library-exit.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Tests end right after their TLS clients: the crypto library must not
    // free its state under the last of their threads.
    pellowmar::keepCryptoLibraryUntilProcessEnd();
#ifndef PELLOWMAR_DISPLAY_TEST
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A test may end while work it started still runs: jobs on the worker
    // pool, or a download on a content library's network thread whose
    // coroutine waits for an event loop that never turns again. The program
    // ends as the app does, by destroying its application object (tests make
    // it once, on the heap, and keep it), whose clean-up stops those threads
    // and waits for the pool while Qt is whole. Left to the process's exit,
    // they would run on while Qt's own static objects are destroyed under
    // them. A test that made and destroyed an application of its own has had
    // that clean-up already. The content workers, which the app's end may
    // leave running, are cancelled and waited for first: a test program has
    // no reason to end before them.
    if (!pellowmar::endContentWork(std::chrono::seconds(60)))
        std::fprintf(stderr, "work on content that a test left running did not end\n");
    delete QCoreApplication::instance();
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
    return status;
}
