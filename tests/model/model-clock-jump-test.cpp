// A wall clock jumps: a time server steps a fast clock back, a second system
// keeps local time in the hardware clock, a person sets it by hand, a virtual
// machine is restored. Which content version a widget drew is read from the
// version its receipt names, so no jump, before a promotion, between the
// promotion and the widgets' redraw or while the performer plays, stops play
// or has the widgets reloaded in a loop, and an earlier version's receipt
// never counts for the live one, however it is dated.
#include "content-store/content-library.h"
#include "model/flow-failure.h"
#include "model/model-state.h"
#include "stage/stage-player.h"
#include "tests/model/locate-desk.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pellowmar {
namespace {

using test::LocateDesk;

const std::string earlierVersion = "0123456789abcdef";
const std::string liveVersion = "fedcba9876543210";
constexpr double hours = 3600;

void expectPlaying(const PellowmarModel& model, const LocateDesk& desk)
{
    const ModelState& s = model.state();
    EXPECT_EQ(s.failure, std::nullopt);
    EXPECT_TRUE(s.located);
    EXPECT_EQ(s.detectionStep, DetectionStep::Complete);
    EXPECT_EQ(s.confirmedScenes, (std::set<int> {0, 1, 2, 3}));
    EXPECT_TRUE(model.desktop().isPlaying());
    EXPECT_TRUE(desk.overlay->visible);
}

// The widgets drew the live version; its pointer's stamp lies ahead of their
// receipts because the clock was set back after the promotion. Every check
// takes them as they are, and none asks for a reload.
class PointerStampedAhead : public ::testing::TestWithParam<double> {};

TEST_P(PointerStampedAhead, widgetsThatDrewTheLiveVersionAreConfirmedAndPlayWithoutAReload)
{
    LocateDesk desk;
    desk.fixture.useLibrary();
    desk.promote(liveVersion, GetParam());
    desk.drawWidgets();
    const auto model = desk.start();
    for (int check = 1; check <= 3; ++check) {
        SCOPED_TRACE(check);
        model->relocate();
        ASSERT_TRUE(desk.settled(*model));
        expectPlaying(*model, desk);
    }
    EXPECT_EQ(desk.fixture.log->reloads, 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, PointerStampedAhead, ::testing::Values(90.0, 3 * hours),
    [](const auto& info) { return std::to_string(int(info.param)) + "SecondsAhead"; });

// The widgets show the earlier version; the start promotes the live one and
// then the clock is set back three hours, before the widgets redraw: their
// new receipts are dated before the pointer's stamp and count all the same.
TEST(ClockSetBack, betweenAPromotionAndTheRedrawTheRedrawnWidgetsAreConfirmedAndPlay)
{
    LocateDesk desk;
    desk.fixture.useLibrary();
    desk.promote(earlierVersion, -24 * hours);
    desk.drawWidgets();
    desk.promote(liveVersion);
    desk.widgetClockAhead = -3 * hours;
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    expectPlaying(*model, desk);
    EXPECT_EQ(desk.fixture.log->reloads, 1);
}

// The widgets drew the earlier version while the clock ran three hours ahead;
// the clock was set back and then the live version promoted, so their
// receipts are dated after the promotion. They still name the earlier
// version: the check reloads, and confirms only the widgets that redrew.
struct EarlierReceiptsCase {
    const char* name;
    std::set<int> notRedrawn;
};

void PrintTo(const EarlierReceiptsCase& c, std::ostream* out) { *out << c.name; }

class EarlierReceiptsDatedAfterThePromotion : public ::testing::TestWithParam<EarlierReceiptsCase> {};

TEST_P(EarlierReceiptsDatedAfterThePromotion, areDrawnAgainAndOnlyTheRedrawnWidgetsConfirmed)
{
    const EarlierReceiptsCase& c = GetParam();
    LocateDesk desk;
    desk.fixture.useLibrary();
    desk.promote(earlierVersion, -24 * hours);
    desk.widgetClockAhead = 3 * hours;
    desk.drawWidgets();
    desk.widgetClockAhead = 0;
    desk.promote(liveVersion);
    desk.silent = c.notRedrawn;
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));

    EXPECT_EQ(desk.fixture.log->reloads, 1);
    const ModelState& s = model->state();
    if (c.notRedrawn.empty()) {
        expectPlaying(*model, desk);
        return;
    }
    const std::vector<int> missing(c.notRedrawn.begin(), c.notRedrawn.end());
    EXPECT_EQ(s.failure, FlowFailure {FlowFailure::NotRead {missing}});
    EXPECT_EQ(s.readCount, 4 - int(missing.size()));
    EXPECT_FALSE(s.located);
    EXPECT_FALSE(model->desktop().isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Widgets, EarlierReceiptsDatedAfterThePromotion,
    ::testing::Values(EarlierReceiptsCase {"allRedraw", {}}, EarlierReceiptsCase {"oneNeverRedraws", {3}},
        EarlierReceiptsCase {"twoNeverRedraw", {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// An older extension's receipts name no version and are judged by their date
// against the pointer's, as they always were: those drawn before the
// promotion are drawn again.
TEST(OlderExtension, receiptsDrawnBeforeThePromotionAreDrawnAgain)
{
    LocateDesk desk;
    desk.widgetsNameTheirVersion = false;
    desk.fixture.useLibrary();
    desk.promote(earlierVersion, -24 * hours);
    desk.widgetClockAhead = -60;
    desk.drawWidgets();
    desk.widgetClockAhead = 0;
    desk.promote(liveVersion);
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    expectPlaying(*model, desk);
    EXPECT_EQ(desk.fixture.log->reloads, 1);
}

// While the performer plays, the clock jumps back and forth by hours: the
// checks of the widgets that following makes keep taking their receipts, and
// play goes on with no run and no reload.
TEST(ClockJumpsWhilePlaying, followingKeepsPlayingWithoutARunOrAReload)
{
    LocateDesk desk;
    desk.fixture.useLibrary();
    desk.promote(liveVersion);
    desk.drawWidgets();
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    expectPlaying(*model, desk);
    const int captures = desk.captures;
    const int inventories = desk.inventories;

    for (const double stamp : {3 * hours, -3 * hours, 90.0, 0.0}) {
        SCOPED_TRACE(stamp);
        // The pointer's stamp seen from a clock moved the other way.
        desk.promote(liveVersion, stamp);
        desk.fixture.clock->advance(31);
        test::spinFor(20);
        ASSERT_TRUE(desk.settled(*model));
        expectPlaying(*model, desk);
    }
    EXPECT_GT(desk.inventories, inventories) << "following checked the widgets";
    EXPECT_EQ(desk.captures, captures);
    EXPECT_EQ(desk.fixture.log->reloads, 0);
}

} // namespace
} // namespace pellowmar
