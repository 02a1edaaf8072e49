// The main function of every test program. Tests without a display draw
// offscreen; display tests use the X session they are started in.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
#ifndef PELLOWMAR_DISPLAY_TEST
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
#endif
    ::setenv("QML_DISABLE_DISK_CACHE", "1", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
