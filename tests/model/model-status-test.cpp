// What the progress page and the status menu read of a locate run and of the
// rest between two rounds.
#include "model/model-state.h"
#include "model/model-texts.h"
#include "model/user-settings.h"
#include "tests/model/locate-desk.h"
#include "tests/support/fake-model.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// A run on a 2 x 2 desktop whose four slots the inventory listed.
struct DetectionCase {
    const char* name;
    DetectionStep step;
    std::set<int> identified;
    int readCount = 0;
    std::set<int> confirmed;
    const char* text;
    int count;
};

void PrintTo(const DetectionCase& c, std::ostream* out) { *out << c.name; }

class DetectionStatus : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionStatus, namesTheStepAndCountsWhatItHasSeen)
{
    const DetectionCase& c = GetParam();
    test::FakePellowmarModel model;
    model.setBusy(true);
    model.setDetectionTotal(4);
    model.setDetectionIdentities({0, 1, 2, 3});
    model.setDetectionStep(c.step);
    model.setIdentifiedSlots(c.identified);
    model.setReadCount(c.readCount);
    model.setConfirmedScenes(c.confirmed);
    EXPECT_EQ(model.detectionStatusText(), QString(c.text));
    EXPECT_EQ(model.detectionCount(c.step), c.count);
    // While a run is busy the status menu's line is its step.
    EXPECT_EQ(model.statusLine(), QString(c.text));
}

INSTANTIATE_TEST_SUITE_P(Cases, DetectionStatus,
    ::testing::Values(DetectionCase {"inventoryShowsNoCount", DetectionStep::Inventory, {}, 0, {}, "检查小组件清单", 4},
        DetectionCase {"nothingIdentifiedYet", DetectionStep::Identities, {}, 0, {}, "识别编号与排列 · 0 / 4", 0},
        DetectionCase {"everySlotIdentified", DetectionStep::Identities, {0, 1, 2, 3}, 0, {}, "识别编号与排列 · 4 / 4", 4},
        DetectionCase {"receiptsCountTheLatestRead", DetectionStep::Receipts, {0, 1, 2, 3}, 3, {},
            "等候小组件读取 · 3 / 4", 3},
        DetectionCase {"scenesCountTheConfirmed", DetectionStep::Scenes, {0, 1, 2, 3}, 4, {2},
            "核对场景画面 · 1 / 4", 1},
        DetectionCase {"completeShowsNoCount", DetectionStep::Complete, {0, 1, 2, 3}, 4, {0, 1, 2, 3}, "检测完成", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RestingStatus, namesTheTimeOfTheNextRoundInEachForm)
{
    EXPECT_EQ(restingStatusText("10:30", UILanguage::zh), "出演在休息 · 10:30 开始下一轮");
    EXPECT_EQ(restingStatusText("10:30", UILanguage::ja), "キャラクターは休憩中 · 10:30に次の再生");
    EXPECT_EQ(restingStatusText("10:30", UILanguage::en), "The cast is resting · Next round at 10:30");
    const std::string french = restingStatusText("10:30", UILanguage::fr);
    EXPECT_NE(french.find("10:30"), std::string::npos);
    EXPECT_EQ(french.find("出演"), std::string::npos) << french;

    // The status line says so only while the stage rests with a round ahead.
    test::FakePellowmarModel model;
    model.setPublication(PublishedDesktop {Uuid::random(), test::alpha2x2, Date::now(), 3, std::nullopt});
    model.setLiveValue(true);
    model.setLocated(true);
    model.setResting(true);
    EXPECT_EQ(model.statusLine(), QString("出演正在桌面上演出"));
    model.changeAnswers([](auto& answers) { answers.nextRoundDate = Date::now().addingSeconds(90); });
    const QString line = model.statusLine();
    EXPECT_TRUE(line.startsWith("出演在休息 · ")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(" 开始下一轮")) << line.toStdString();
}

double secondsUntil(const Date& date) { return date.unixSeconds() - Date::now().unixSeconds(); }

TEST(NextRound, isDueWhenTheRestAfterTheRoundEnds)
{
    test::LocateDesk desk;
    settings::frequency.write(*desk.fixture.defaults, Frequency::OneMinute);
    desk.drawWidgets();
    const auto model = desk.start();
    model->relocate();
    ASSERT_TRUE(desk.settled(*model));
    ASSERT_TRUE(model->state().located);
    // The test performer's round takes no time: the minute's rest begins at once.
    const auto untilNext = [&model]() -> double {
        const auto date = model->nextRoundDate();
        EXPECT_TRUE(date);
        return date ? secondsUntil(*date) : -1;
    };
    const double rest = untilNext();
    EXPECT_GT(rest, 58.5);
    EXPECT_LT(rest, 60.5);
    // The rest counts down with the stage's clock, a second at a time.
    const auto run = [&desk](int seconds) {
        for (int second = 0; second < seconds; ++second)
            desk.fixture.clock->advance(1);
    };
    run(30);
    EXPECT_NEAR(untilNext(), rest - 30, 1.5);
    // Once it has ended the next round plays, and the rest after it is due.
    run(40);
    EXPECT_NEAR(untilNext(), rest + 60 - 70, 1.5);
}

} // namespace
} // namespace pellowmar
