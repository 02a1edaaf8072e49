/*
 * Checks appUpdateViewState. From whether the build is a distribution build, the updater status,
 * whether a check is possible and the display version, it derives what the update views show:
 * status text, header accessory, progress, restart button, error and last-check text. The
 * parameterised cases walk each phase of a distribution build in Chinese, and separate tests cover
 * a local build and a failure shown in English.
 */
#include "updater/app-update-view-state.h"

#include "tests/support/case-name.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using Phase = AppUpdatePhase;
using Accessory = AppUpdateViewState::HeaderAccessory;

// A fixed local time whose minute, 05, is looked for again in the formatted last-check text.
const QDateTime checked = QDateTime(QDate(2026, 3, 1), QTime(14, 5), Qt::LocalTime);

struct ViewCase {
    std::string name;
    Phase phase;
    bool checkedBefore;
    bool canCheck;
    std::string statusText;
    Accessory accessory;
    bool progress;
};
void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class UpdatePanel : public testing::TestWithParam<ViewCase> { };

TEST_P(UpdatePanel, ShowsThePhaseOfADistributionBuild)
{
    const auto& c = GetParam();
    // Fields in order: distribution build, status (phase, version, last check, error), whether the
    // framework can check, and the display version.
    AppUpdateViewInputs inputs { true, AppUpdateStatus { c.phase, "1.4.1", std::nullopt, std::nullopt }, c.canCheck, "1.4.0" };
    if (c.checkedBefore)
        inputs.status.lastCheck = checked;
    const auto state = appUpdateViewState(inputs, UILanguage::zh);
    EXPECT_EQ(state.statusText, c.statusText);
    EXPECT_EQ(state.accessory, c.accessory);
    // The restart button follows the accessory, and the check is enabled only when the pill is
    // shown and the framework can check.
    EXPECT_EQ(state.cardShowsRestart, c.accessory == Accessory::restartButton);
    EXPECT_EQ(state.showsProgress, c.progress);
    EXPECT_EQ(state.checkEnabled, c.accessory == Accessory::checkPill && c.canCheck);
    EXPECT_TRUE(state.showsStatusRow);
    EXPECT_EQ(state.statusVersion, "1.4.1");
    EXPECT_EQ(state.localNote, std::nullopt);
    // Last-check text exists exactly when a last check was recorded.
    EXPECT_EQ(state.lastCheckText.has_value(), c.checkedBefore);
    EXPECT_EQ(state.displayVersion, "1.4.0");
}

INSTANTIATE_TEST_SUITE_P(Phases, UpdatePanel,
    testing::Values(ViewCase { "never checked", Phase::idle, false, true, "尚未检查更新", Accessory::checkPill, false },
        ViewCase { "up to date", Phase::idle, true, true, "已是最新版本", Accessory::checkPill, false },
        ViewCase { "checking with the framework busy", Phase::checking, false, false, "正在检查更新…", Accessory::checkPill, true },
        ViewCase { "downloading", Phase::downloading, false, false, "正在下载更新…", Accessory::checkPill, true },
        ViewCase { "ready", Phase::ready, true, true, "重启以更新", Accessory::restartButton, false },
        ViewCase { "installing", Phase::installing, true, false, "正在安装更新…", Accessory::checkPill, true },
        ViewCase { "failed", Phase::failed, true, true, "更新暂未完成", Accessory::checkPill, false }),
    test::NamedByContent());

// Even in the ready phase with a version, a local build gets the local accessory text, no status
// row and its own note.
TEST(UpdatePanelLocalBuild, ShowsTheLocalTextsAndNeverARestartButton)
{
    const auto state = appUpdateViewState(
        AppUpdateViewInputs { false, AppUpdateStatus { Phase::ready, "1.4.1", checked, std::nullopt }, true, "本地开发版 · abc123" },
        UILanguage::zh);
    EXPECT_EQ(state.accessory, Accessory::localText);
    EXPECT_EQ(state.accessoryText, "本机更新");
    EXPECT_FALSE(state.cardShowsRestart);
    EXPECT_FALSE(state.showsStatusRow);
    EXPECT_EQ(state.localNote, "本地开发版，仅通过本机安装更新。");
    EXPECT_EQ(state.displayVersion, "本地开发版 · abc123");
}

TEST(UpdatePanelFailure, ShowsTheErrorInTheInterfaceLanguage)
{
    const auto state = appUpdateViewState(
        AppUpdateViewInputs { true, AppUpdateStatus { Phase::failed, std::nullopt, checked, "feed unreachable" }, true, "1.4.0" },
        UILanguage::en);
    // Expected texts go through Copy::text in English, so the comparison follows the copy table
    // rather than a literal.
    EXPECT_EQ(state.statusText, Copy::text("更新暂未完成", UILanguage::en));
    EXPECT_EQ(state.error, "feed unreachable");
    EXPECT_EQ(state.title, Copy::text("App 更新", UILanguage::en));
    EXPECT_EQ(state.accessoryText, Copy::text("检查更新…", UILanguage::en));
    ASSERT_TRUE(state.lastCheckText);
    // Only the minute is looked for, so the check does not depend on the time format.
    EXPECT_NE(state.lastCheckText->find("05"), std::string::npos) << *state.lastCheckText;
}

} // namespace
} // namespace pellowmar
