/*
 * Checks terminationDecision against a table of updater states and whether a quit is already
 * preparing. In the table, quitting happens at once unless an update is ready in a distribution or
 * installing in a local build, which waits and prepares; a second quit while preparing keeps
 * waiting.
 */
#include "app/termination-gate.h"
#include "tests/support/case-name.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

struct GateCase {
    const char* name;
    // None: there is no updater.
    std::optional<UpdaterQuitState> updater;
    bool preparing;
    TerminationDecision expected;
};

// Lets gtest print a failing case by its name only.
void PrintTo(const GateCase& c, std::ostream* out) { *out << c.name; }

class TerminationGate : public testing::TestWithParam<GateCase> {};

TEST_P(TerminationGate, WaitsOnlyForAnUpdateToInstall)
{
    EXPECT_EQ(terminationDecision(GetParam().updater, GetParam().preparing), GetParam().expected);
}

constexpr TerminationDecision now {true, false};
constexpr TerminationDecision waitAndPrepare {false, true};
constexpr TerminationDecision keepWaiting {false, false};

// In these cases the first flag of UpdaterQuitState tells a distribution (true) from a local build
// (false). A local build's ready update quits at once, but one already installing is waited for.
INSTANTIATE_TEST_SUITE_P(Cases, TerminationGate,
    testing::Values(GateCase {"no updater", std::nullopt, false, now},
        GateCase {"nothing to install", UpdaterQuitState {true, AppUpdatePhase::idle}, false, now},
        GateCase {"downloading", UpdaterQuitState {true, AppUpdatePhase::downloading}, false, now},
        GateCase {"ready in a distribution", UpdaterQuitState {true, AppUpdatePhase::ready}, false, waitAndPrepare},
        GateCase {"ready in a local build", UpdaterQuitState {false, AppUpdatePhase::ready}, false, now},
        GateCase {"installing in a local build", UpdaterQuitState {false, AppUpdatePhase::installing}, false,
            waitAndPrepare},
        GateCase {"a second quit while preparing", UpdaterQuitState {true, AppUpdatePhase::ready}, true, keepWaiting}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
