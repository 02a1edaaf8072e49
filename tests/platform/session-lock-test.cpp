// Whether the session counts as locked, from the login manager's requests and
// the desktop's signs, over many periods of a clock the test moves: every
// lock that was asked for ends, whatever the locker tells, and a lock the
// desktop shows holds until the desktop shows it over.
#include "platform/session-lock.h"

#include "tests/platform/manual-watch-clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// How often the test looks while time passes.
constexpr std::chrono::milliseconds period = 100ms;
constexpr std::chrono::milliseconds wait = SessionLock::confirmationTime;

struct Step {
    enum class Kind { lockAsked, unlockAsked, signBegins, signEnds, coverShown, coverGone, userPresent, timePasses };
    Kind kind;
    // While time passes, at every period of it.
    bool lockedAfter;
    LockSign sign = LockSign::lockerReports;
    std::uint32_t window = 0;
    std::chrono::milliseconds time {0};
};

Step asked(bool locked) { return {Step::Kind::lockAsked, locked}; }
Step unlockAsked(bool locked) { return {Step::Kind::unlockAsked, locked}; }
Step begins(LockSign sign, bool locked) { return {Step::Kind::signBegins, locked, sign}; }
Step ends(LockSign sign, bool locked) { return {Step::Kind::signEnds, locked, sign}; }
Step shown(std::uint32_t window, bool locked) { return {Step::Kind::coverShown, locked, {}, window}; }
Step gone(std::uint32_t window, bool locked) { return {Step::Kind::coverGone, locked, {}, window}; }
Step present(bool locked) { return {Step::Kind::userPresent, locked}; }
Step passes(std::chrono::milliseconds time, bool locked) { return {Step::Kind::timePasses, locked, {}, 0, time}; }

struct LockCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const LockCase& lockCase, std::ostream* out) { *out << lockCase.name; }

class SessionLockCases : public ::testing::TestWithParam<LockCase> { };

TEST_P(SessionLockCases, holdWhileTheDesktopShowsTheLockAndEnd)
{
    test::ManualWatchClock clock;
    std::vector<bool> told;
    SessionLock lock(clock, [&](bool locked) { told.push_back(locked); });
    EXPECT_FALSE(lock.locked());

    bool expected = false;
    std::size_t changes = 0;
    const auto check = [&](std::size_t step, bool locked) {
        if (locked != expected) {
            expected = locked;
            ++changes;
        }
        EXPECT_EQ(lock.locked(), locked) << "after step " << step;
        // Told once per change, with the state it changed to.
        ASSERT_EQ(told.size(), changes) << "after step " << step;
        if (!told.empty()) {
            EXPECT_EQ(told.back(), expected) << "after step " << step;
        }
    };
    const std::vector<Step>& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.kind) {
        case Step::Kind::lockAsked:
            lock.lockAsked();
            break;
        case Step::Kind::unlockAsked:
            lock.unlockAsked();
            break;
        case Step::Kind::signBegins:
            lock.setSign(step.sign, true);
            break;
        case Step::Kind::signEnds:
            lock.setSign(step.sign, false);
            break;
        case Step::Kind::coverShown:
            lock.coverShown(step.window);
            break;
        case Step::Kind::coverGone:
            lock.coverGone(step.window);
            break;
        case Step::Kind::userPresent:
            lock.userPresent();
            break;
        case Step::Kind::timePasses:
            for (auto passed = 0ms; passed < step.time; passed += period) {
                clock.advance(period);
                check(i + 1, step.lockedAfter);
            }
            continue;
        }
        check(i + 1, step.lockedAfter);
    }
    // Nothing is left waiting once the lock is over.
    if (!lock.locked()) {
        EXPECT_EQ(clock.armed(), 0u);
    }
}

constexpr LockSign reports = LockSign::lockerReports;
constexpr LockSign away = LockSign::sessionAway;
constexpr LockSign saver = LockSign::screenSaver;
constexpr LockSign blanked = LockSign::displayBlanked;

INSTANTIATE_TEST_SUITE_P(Cases, SessionLockCases,
    ::testing::Values(
        // `loginctl lock-session`, or the idle or lid action, with no locker
        // listening.
        LockCase {
            "noLockerListens", {asked(true), passes(wait - period, true), passes(period, false), passes(60s, false)}},
        // A locker that maps its window over the screen, takes the keyboard
        // and the pointer, and exits once the password is typed.
        LockCase {"lockerWindowThatExits",
            {asked(true), passes(1s, true), shown(7, true), passes(60s, true), gone(7, false), passes(10s, false)}},
        // A greeter on another terminal: the session goes behind it and comes
        // back unlocked.
        LockCase {"greeterOnAnotherTerminal",
            {asked(true), passes(2s, true), begins(away, true), passes(60s, true), ends(away, false),
                passes(10s, false)}},
        // Lockers that report the lock keep it until they report the unlock,
        // also when asked to unlock first.
        LockCase {"lockerThatReports",
            {asked(true), begins(reports, true), passes(60s, true), ends(reports, false), passes(10s, false)}},
        LockCase {"lockerThatReportsAfterTheUnlockRequest",
            {asked(true), begins(reports, true), passes(60s, true), unlockAsked(true), passes(10s, true),
                ends(reports, false), passes(10s, false)}},
        LockCase {"lockerThatAnswersUnlock", {asked(true), passes(2s, true), unlockAsked(false), passes(10s, false)}},
        LockCase {"reportWithoutARequest", {begins(reports, true), passes(60s, true), ends(reports, false)}},
        LockCase {"screenSaverConfirms",
            {asked(true), begins(saver, true), passes(60s, true), ends(saver, false), passes(10s, false)}},
        // Each sign that confirmed the lock holds it until the last has ended.
        LockCase {"signsEndInTurn",
            {asked(true), shown(5, true), begins(blanked, true), gone(5, true), passes(60s, true), begins(saver, true),
                ends(blanked, true), ends(saver, false)}},
        // A sign that holds already confirms the request at once.
        LockCase {"signHoldingAtTheRequest", {begins(away, false), asked(true), passes(60s, true), ends(away, false)}},
        // A window that covered the screen before the request is not the
        // locker's.
        LockCase {"coverBeforeTheRequest",
            {shown(3, false), asked(true), passes(wait - period, true), passes(period, false), gone(3, false)}},
        // A sign that comes after the wait is over confirms nothing.
        LockCase {"coverAfterTheWait",
            {asked(true), passes(wait - period, true), passes(period, false), shown(9, false), passes(10s, false),
                gone(9, false)}},
        // Asked again while waiting, the locker gets its full time again.
        LockCase {"askedAgainWhileWaiting",
            {asked(true), passes(wait - 1s, true), asked(true), passes(wait - period, true), passes(period, false)}},
        // The person using the app ends a lock that nothing shows, never
        // one the desktop shows.
        LockCase {"personBackBeforeTheWaitEnds", {asked(true), passes(1s, true), present(false), passes(10s, false)}},
        LockCase {"personCannotEndAShownLock",
            {asked(true), begins(away, true), present(true), passes(10s, true), ends(away, false)}},
        // Unlocked by the login manager while the locker's window stays.
        LockCase {"unlockBeforeTheWindowGoes", {asked(true), shown(4, true), unlockAsked(false), gone(4, false)}},
        // One lock after another: nothing of the first holds the second.
        LockCase {"twoLocksInARow",
            {asked(true), shown(1, true), gone(1, false), asked(true), passes(wait - period, true),
                passes(period, false), asked(true), shown(2, true), passes(60s, true), gone(2, false)}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pellowmar
