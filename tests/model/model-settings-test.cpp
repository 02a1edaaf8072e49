// The settings controls: frequency, language, sound and opening at login.
#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "model/model-state.h"
#include "model/user-settings.h"
#include "stage/stage-player.h"
#include "store/language-override.h"
#include "tests/support/scoped-env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace pellowmar {
namespace {

using test::ModelFixture;

// The session's languages, whatever the machine running the tests uses.
class ModelSettings : public ::testing::Test {
protected:
    // LANGUAGE, LC_ALL and LC_MESSAGES are unset so that LANG alone decides the session language;
    // any of them left in place would take precedence over LANG and let the machine's own setting
    // leak in.
    test::ScopedEnv language_ {"LANGUAGE", std::nullopt};
    test::ScopedEnv all_ {"LC_ALL", std::nullopt};
    test::ScopedEnv messages_ {"LC_MESSAGES", std::nullopt};
    test::ScopedEnv lang_ {"LANG", "zh_CN.UTF-8"};
    // The fixture is declared after the environment guards, so it is built once they are in place
    // and destroyed before they restore the machine's values.
    ModelFixture fixture;
};

TEST_F(ModelSettings, aFrequencyIsStoredAppliedAndAnnouncedEvenWhenUnchanged)
{
    const auto model = fixture.start();
    // The second round sets the same frequency again, to show that an unchanged choice is still
    // stored, applied and announced.
    for (int round = 0; round < 2; ++round) {
        model->setFrequencyMenu(true);
        model->setFrequency(Frequency::FiveMinutes);
        EXPECT_FALSE(model->state().frequencyMenu);
        EXPECT_EQ(model->state().frequency, Frequency::FiveMinutes);
        EXPECT_EQ(fixture.defaults->string("frequency"), "5m");
        // Five minutes comes out as a rest interval of 300 seconds.
        EXPECT_EQ(model->desktop().restInterval(), 300);
        EXPECT_EQ(model->state().notice, "演出频率：间隔 5 分钟");
    }
}

TEST_F(ModelSettings, anotherInterfaceLanguageWaitsForARelaunch)
{
    const auto model = fixture.start();
    int relaunches = 0;
    model->setRelaunchForLanguage([&relaunches] { ++relaunches; });
    // With LANG at zh_CN, choosing English stores the preference and the override at once, but the
    // shown language stays zh until a relaunch, so the prompt is raised.
    model->setLanguagePreference(QString("en"));
    EXPECT_TRUE(model->state().languageRestartPrompt);
    EXPECT_EQ(model->state().language, UILanguage::zh);
    EXPECT_EQ(model->state().languagePreference, LanguagePreference::en);
    EXPECT_EQ(fixture.defaults->string("language"), "en");
    EXPECT_EQ(languageOverride(*fixture.defaults), UILanguage::en);
    // The relaunch goes through the callback installed above, which is called exactly once.
    model->relaunchForLanguage();
    EXPECT_EQ(relaunches, 1);
    // Unknown choices are ignored.
    model->setLanguagePreference(QString("tlh"));
    EXPECT_EQ(model->state().languagePreference, LanguagePreference::en);
}

TEST_F(ModelSettings, theSameInterfaceLanguageAppliesAtOnceAndTellsTheWidgets)
{
    fixture.writeState(SharedStore::preferencesName, R"({"language":"en"})");
    const auto model = fixture.start();
    // With LANG at zh_CN, "system" resolves to zh. No relaunch prompt is raised, the override is
    // removed, the shared preferences record system, and the widgets are reloaded once.
    model->setLanguagePreference(QString("system"));
    EXPECT_FALSE(model->state().languageRestartPrompt);
    EXPECT_EQ(model->activeLanguagePreference(), LanguagePreference::system);
    EXPECT_EQ(model->state().language, UILanguage::zh);
    EXPECT_EQ(languageOverride(*fixture.defaults), std::nullopt);
    EXPECT_EQ(fixture.store.loadSharedPreferences(), LanguagePreference::system);
    EXPECT_EQ(fixture.log->reloads, 1);
}

TEST_F(ModelSettings, theSystemLanguageIsFollowedOnlyWhenChosen)
{
    fixture.defaults->set("language", "system");
    const auto model = fixture.start();
    {
        test::ScopedEnv english("LANG", "en_US.UTF-8");
        // While the preference is system, a locale change to English raises the prompt.
        model->localeDidChange();
        EXPECT_TRUE(model->state().languageRestartPrompt);
    }
    model->setLanguageRestartPrompt(false);
    // Once zh is chosen explicitly, the same locale change no longer prompts.
    model->setLanguagePreference(LanguagePreference::zh);
    test::ScopedEnv english("LANG", "en_US.UTF-8");
    model->localeDidChange();
    EXPECT_FALSE(model->state().languageRestartPrompt);
}

TEST_F(ModelSettings, soundClicksOnceWhenTurnedOnAndFallsSilentWhenOff)
{
    const auto model = fixture.start();
    // Turning sound off silences the clicks once and plays none; turning it back on plays a single
    // toggle click.
    model->toggleSound();
    EXPECT_FALSE(model->state().soundOn);
    EXPECT_EQ(settings::sound.stored(*fixture.defaults), false);
    EXPECT_EQ(fixture.clicks->silenced, 1);
    EXPECT_TRUE(fixture.clicks->played.empty());
    model->toggleSound();
    EXPECT_TRUE(model->state().soundOn);
    EXPECT_EQ(fixture.clicks->played, std::vector<ClickTone> {ClickTone::Toggle});
}

TEST_F(ModelSettings, theLoginItemShowsWhatTheSystemReports)
{
    const auto model = fixture.start();
    model->toggleLoginItem();
    EXPECT_TRUE(model->state().loginEnabled);
    EXPECT_EQ(model->state().inlineStatus, std::nullopt);

    fixture.loginFailure = "no room";
    // The system refuses to turn the item off, so loginEnabled keeps its reported value and the
    // status line explains the failure; both requests still reach the log.
    model->toggleLoginItem();
    EXPECT_TRUE(model->state().loginEnabled);
    EXPECT_EQ(model->state().inlineStatus, "登录项设置未完成：系统出现意外错误");
    EXPECT_EQ(fixture.log->loginRequests, (std::vector<bool> {true, false}));

    // Opening a page clears the status line.
    model->openPage(AppPage::Help);
    EXPECT_EQ(model->state().inlineStatus, std::nullopt);
}

TEST_F(ModelSettings, aLoginItemThatDidNotMovePointsAtTheAutostartFolder)
{
    // The folder comes from the environment: a line feed in it shows as the
    // replacement character.
    const std::vector<std::pair<std::string, std::string>> folders {
        {"~/.local/etc/autostart", "~/.local/etc/autostart"},
        {"/home/u/odd\nfolder", "/home/u/odd\uFFFDfolder"},
    };
    for (const auto& [folder, shown] : folders) {
        for (const bool wasOn : {false, true}) {
            fixture.loginEnabled = wasOn;
            ModelStart inputs = fixture.inputs();
            // The setter accepts the request but changes nothing, so the fixture keeps reporting
            // wasOn; the message then names the folder returned by loginItemFolder.
            inputs.services.setLoginItem = [](bool) {};
            // The init-capture copies the structured binding into the lambda.
            inputs.services.loginItemFolder = [folder = folder] { return folder; };
            const auto model = PellowmarModel::start(std::move(inputs));
            model->toggleLoginItem();
            EXPECT_EQ(model->state().loginEnabled, wasOn);
            EXPECT_EQ(model->state().inlineStatus,
                std::string(wasOn ? "登录时启动没有关闭" : "登录时启动没有打开") + "。请确认自动启动文件夹（" + shown
                    + "）可以写入，再试一次。");
        }
    }
}

TEST_F(ModelSettings, theSettingsPageAsksAgainWhetherTheDesktopHasATray)
{
    fixture.systemTray = false;
    const auto model = fixture.start();
    EXPECT_FALSE(model->state().systemTrayAvailable);
    // A tray host that started later is seen when the settings open.
    fixture.systemTray = true;
    // Opening the settings asks about the tray again, so a tray host that started after the model
    // is picked up.
    model->openPage(AppPage::Settings);
    EXPECT_TRUE(model->state().systemTrayAvailable);
}

TEST_F(ModelSettings, reduceMotionFollowsTheSystemWithoutTouchingPlayback)
{
    fixture.defaults->set("live", true);
    const auto model = fixture.start();
    *fixture.reduceMotion = true;
    // The new value arrives asynchronously, hence the wait; playback (live) is left as it was.
    model->accessibilityOptionsDidChange();
    EXPECT_TRUE(test::runUntil([&] { return model->state().reduceMotion; }));
    EXPECT_TRUE(model->state().live);
}

// The desktop may answer only through another process: the setting is read
// on a worker while the window goes on, and of two readings the later one
// counts, whichever ends first.
TEST_F(ModelSettings, reduceMotionIsReadOffTheMainThreadAndTheLatestReadingWins)
{
    // Each later reading blocks its worker until released is set from the test thread, which is
    // why released is atomic; answer is its result.
    struct Reading {
        std::atomic<bool> released {false};
        bool answer = false;
    };
    auto first = std::make_shared<Reading>();
    auto second = std::make_shared<Reading>();
    first->answer = true;
    auto readings = std::make_shared<std::atomic<int>>(0);
    auto inputs = fixture.inputs();
    const auto mainThread = std::this_thread::get_id();
    auto offMain = std::make_shared<std::atomic<bool>>(true);
    inputs.services.reduceMotion = [first, second, readings, mainThread, offMain] {
        // The post-increment numbers the calls: 0 is the start's read, 1 the settings page, 2 the
        // accessibility change.
        const int reading = (*readings)++;
        if (std::this_thread::get_id() == mainThread)
            *offMain = false;
        // The start reads once; the two later readings wait to be let go.
        if (reading == 0)
            return false;
        const auto& mine = reading == 1 ? first : second;
        while (!mine->released)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return mine->answer;
    };
    const auto model = PellowmarModel::start(std::move(inputs));
    *offMain = true;
    model->openPage(AppPage::Settings);
    // The page changes at once even though reading 1 is still blocked on its worker.
    EXPECT_EQ(model->state().page, AppPage::Settings);
    ASSERT_TRUE(test::runUntil([&] { return *readings == 2; }));
    model->accessibilityOptionsDidChange();
    ASSERT_TRUE(test::runUntil([&] { return *readings == 3; }));
    // The second, later reading (false) is released first and ends; the first (true) ends
    // afterwards. The state must still hold the later reading's answer.
    second->released = true;
    test::spinFor(100);
    first->released = true;
    test::spinFor(200);
    EXPECT_FALSE(model->state().reduceMotion);
    EXPECT_TRUE(*offMain);
}

} // namespace
} // namespace pellowmar
