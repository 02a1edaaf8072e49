#pragma once
// A test of the demo content skips only where it was given none
// (PELLOWMAR_DEMO_CONTENT unset). Given some, content missing from that
// folder is a fault of the set-up, and the test fails saying what is missing:
// a skip would pass the fault off as a test that did not apply.
#include "tests/support/demo-content-folder.h"

#include <gtest/gtest.h>

#include <filesystem>

// Skips the current test when no demo content was configured; fails it when
// `part` (a path inside the demo content) is not there.
#define PELLOWMAR_REQUIRE_DEMO_CONTENT(part)                                                                   \
    do {                                                                                                       \
        if (::pellowmar::test::demoContent().empty())                                                          \
            GTEST_SKIP() << "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";                  \
        const std::filesystem::path requiredDemoPart = ::pellowmar::test::demoContent(part);                   \
        ASSERT_TRUE(std::filesystem::exists(requiredDemoPart))                                                 \
            << "PELLOWMAR_DEMO_CONTENT is set, but " << requiredDemoPart << " is missing";                      \
    } while (false)
