// The main function of every test program. Tests without a display draw
// offscreen; display tests use the X session they are started in.
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
#ifndef PELLOWMAR_DISPLAY_TEST
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // A test may end while work it handed to the worker pool still runs. The
    // test programs never destroy their QCoreApplication (whose destructor
    // would wait for that work), so wait here: otherwise the work runs on
    // while the program's static objects are destroyed under it. A test that
    // made and destroyed an application of its own has had that wait, and the
    // pool is gone.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->waitForDone();
    return status;
}
