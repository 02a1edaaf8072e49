/*
 * Checks the pure rules behind the settings and help pages: which sidebar categories appear and
 * how they are titled, which status line wins, what the local data card and the clear-data dialog
 * say in each state, the language menu, and the help questions. Each rule is a free function that
 * takes a ModelState or plain flags. The tests therefore build a state, often through test::with,
 * and compare the whole returned value. The parameterized suites print and name each case by its
 * name field, through PrintTo and test::NamedByContent.
 */
#include "flow-ui/logic/settings-rules.h"
#include "flow-ui/logic/flow-pages.h"
#include "model/model-state.h"
#include "tests/support/case-name.h"
#include "tests/support/text-rows.h"
#include "tests/support/with-change.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using C = SettingsCategory;
using test::with;

TEST(SettingsSidebar, CategoriesInOrderWithUpdatesOnlyWithAnUpdater)
{
    // With the updater flag false the sidebar has exactly four categories, and Account always
    // comes first; true appends Updates as the fifth and last.
    EXPECT_EQ(sidebarCategories(false), (std::vector<C> {C::Account, C::General, C::Desktop, C::Data}));
    EXPECT_EQ(sidebarCategories(true), (std::vector<C> {C::Account, C::General, C::Desktop, C::Data, C::Updates}));
}

TEST(SettingsSidebar, AccountTitleAsksToSignInUntilAnAccountIsKnown)
{
    // Only the Account title depends on the second argument: false gives the sign-in title, true
    // the security title. The other categories are checked under a single value of the flag.
    EXPECT_EQ(categoryTitle(C::Account, false), "登录 / 注册");
    EXPECT_EQ(categoryTitle(C::Account, true), "登录与安全");
    EXPECT_EQ(categoryTitle(C::General, false), "通用");
    EXPECT_EQ(categoryTitle(C::Desktop, true), "桌面布置");
    EXPECT_EQ(categoryTitle(C::Data, true), "本地数据");
    EXPECT_EQ(categoryTitle(C::Updates, true), "App 更新");
    // Symbols are compared as plain strings, so a renamed symbol fails here.
    EXPECT_EQ(categorySymbol(C::Data), "internaldrive");
    EXPECT_EQ(categorySymbol(C::Updates), "arrow.triangle.2.circlepath");
}

TEST(SettingsStatus, InlineStatusBeforeTheNotice)
{
    ModelState state;
    // A default state yields no status line at all rather than an empty string.
    EXPECT_EQ(settingsStatusLine(state), std::nullopt);
    state.notice = "还没有布置小组件";
    EXPECT_EQ(settingsStatusLine(state), "还没有布置小组件");
    // With both set, inlineStatus takes precedence over the notice.
    state.inlineStatus = "登录项设置未完成";
    EXPECT_EQ(settingsStatusLine(state), "登录项设置未完成");
}

// Builds a performer with only id and name; every other field keeps its default.
Performer performer(const char* id, const char* name)
{
    Performer p;
    p.id = id;
    p.name = name;
    return p;
}

LocalDataUsage measured()
{
    LocalDataUsage usage;
    // The total is 3,000,000 + 1,000,000 + 500,000 other + 200,000 retired = 4,700,000 bytes,
    // which the card shows as "4.7 MB", so one MB here is 1,000,000 bytes. Per performer,
    // hel-rider is "3 MB" and mira is "1 MB" in the dialog cases.
    usage.animations = {{performer("hel-rider", "Hel 骑手"), 3'000'000}, {performer("mira", "Mira"), 1'000'000}};
    usage.otherBytes = 500'000;
    usage.retired = {{"old-one", "旧出演", 200'000}};
    return usage;
}

// The local data card in each state of the measurement.
struct CardCase {
    const char* name;
    ModelState state;
    // The expected card: total text, body kind, clear button title, and a flag that is true only
    // in the measured and empty cases, where clearing is allowed.
    LocalDataCard card;
};

// Lets gtest print a case by its name instead of dumping the whole state.
void PrintTo(const CardCase& c, std::ostream* out)
{
    *out << c.name;
}

class LocalDataStates : public testing::TestWithParam<CardCase> {};

TEST_P(LocalDataStates, TotalBodyAndClearAll)
{
    EXPECT_EQ(localDataCard(GetParam().state), GetParam().card);
}

// Measuring shows no body and blocks clearing. A failure shows an error body. A measured usage
// shows its total. An empty usage still counts as measured, showing zero bytes with clearing
// allowed. busy keeps the total but blocks clearing, and clearingData also swaps the button title.
INSTANTIATE_TEST_SUITE_P(States, LocalDataStates,
    testing::Values(
        CardCase {"measuring", with(ModelState {}, [](auto& s) { s.measuringLocalData = true; }),
            {"正在统计…", LocalDataBody::nothing, "全部清除", false}},
        CardCase {"failed", with(ModelState {}, [](auto& s) { s.localDataError = "无法读取缓存文件夹"; }),
            {"暂时无法统计", LocalDataBody::error, "全部清除", false}},
        CardCase {"measured", with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); }),
            {"4.7 MB", LocalDataBody::usage, "全部清除", true}},
        CardCase {"empty", with(ModelState {}, [](auto& s) { s.localDataUsage = LocalDataUsage {}; }),
            {"0字节", LocalDataBody::usage, "全部清除", true}},
        CardCase {"busy", with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); s.busy = true; }),
            {"4.7 MB", LocalDataBody::usage, "全部清除", false}},
        CardCase {"clearing", with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); s.clearingData = true; s.busy = true; }),
            {"4.7 MB", LocalDataBody::usage, "正在清理…", false}}),
    test::NamedByContent());

// The clear-data dialog for everything, a performer in use and one not.
struct ClearCase {
    const char* name;
    ModelState state;
    // Whether the cleanup performer is in use is passed in separately, not read from the state.
    bool inUse;
    ClearDataTexts texts;
};

void PrintTo(const ClearCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClearDataTable : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearDataTable, Texts)
{
    EXPECT_EQ(clearDataTexts(GetParam().state, GetParam().inUse), GetParam().texts);
}

// Expected texts shared by several cases below.
const char* const keptNote = "已有小组件和「登录时启动」设置会保留；内容下载完成前，小组件可能暂时显示空白。";
const char* const everythingMessage = "将删除已下载的出演与场景及本地缓存。出演选择、桌面与待应用配置及偏好设置会保留。";
const char* const everythingQuits = "清理后 pellowmar 将退出。再次打开时会重新下载所需内容，再按原配置检查桌面。";

// Everything-cases show the 4.7 MB total, or none when unmeasured. A performer case shows only
// that performer's bytes. An in-use performer gets the quit warning, the kept note, the quitting
// button and a true final flag; a performer not in use gets none of these. Ayo has no entry in
// measured(), so its size is nullopt.
INSTANTIATE_TEST_SUITE_P(Cases, ClearDataTable,
    testing::Values(
        ClearCase {"everythingMeasured", with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); }), false,
            {"清理下载内容和缓存？", everythingMessage, "4.7 MB", everythingQuits, keptNote, "清理并退出", true}},
        ClearCase {"everythingNotMeasured", ModelState {}, false,
            {"清理下载内容和缓存？", everythingMessage, std::nullopt, everythingQuits, keptNote, "清理并退出", true}},
        ClearCase {"performerInUse",
            with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); s.cleanupPerformer = performer("hel-rider", "Hel 骑手"); }), true,
            {"清理Hel 骑手的动画？", "将删除Hel 骑手已下载的动画与场景。其他动画、预览图、桌面配置和偏好设置会保留。", "3 MB",
                "该动画正在使用。清理后 pellowmar 将退出；再次打开时会按原配置重新下载。", keptNote, "清理并退出", true}},
        ClearCase {"performerNotInUse",
            with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); s.cleanupPerformer = performer("mira", "Mira"); }), false,
            {"清理Mira的动画？", "将删除Mira已下载的动画与场景。其他动画、预览图、桌面配置和偏好设置会保留。", "1 MB",
                "再次选择这个动画时，会重新下载所需内容。", std::nullopt, "清理动画", false}},
        ClearCase {"performerWithoutDownload",
            with(ModelState {}, [](auto& s) { s.localDataUsage = measured(); s.cleanupPerformer = performer("ayo", "Ayo"); }), false,
            {"清理Ayo的动画？", "将删除Ayo已下载的动画与场景。其他动画、预览图、桌面配置和偏好设置会保留。", std::nullopt,
                "再次选择这个动画时，会重新下载所需内容。", std::nullopt, "清理动画", false}}),
    test::NamedByContent());

TEST(LanguageMenu, SystemThenTheEightLanguagesByTheirOwnNames)
{
    const auto options = languageOptions(UILanguage::en);
    // "system" plus eight languages gives nine options.
    ASSERT_EQ(options.size(), 9u);
    // Only the system entry is worded in the interface language; each language keeps its own name,
    // as the ja lookup under two interface languages shows.
    EXPECT_EQ(options[0], (LanguageOption {"system", "System"}));
    EXPECT_EQ(options[1].id, "zh-Hans");
    EXPECT_EQ(options[6], (LanguageOption {"ja", "日本語"}));
    EXPECT_EQ(languageOptions(UILanguage::ja)[6].title, "日本語");
    // The menu value maps an option id to what the menu shows, with "system" translated like the
    // first option.
    EXPECT_EQ(languageMenuValue("system", UILanguage::zh), "跟随系统");
    EXPECT_EQ(languageMenuValue("de", UILanguage::en), "Deutsch");
}

TEST(HelpQuestions, FourPairsWithARowInEveryLanguage)
{
    // Exactly four questions, and the fourth is read by index in the next test.
    ASSERT_EQ(helpQuestions().size(), 4u);
    EXPECT_EQ(helpQuestions()[0].question, "如何更换场景？");
    for (const HelpQuestion& q : helpQuestions()) {
        // An empty vector means the copy table has a row for this text in every language.
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(q.question), std::vector<std::string> {}) << q.question;
        EXPECT_EQ(test::languagesMissingFromInterfaceRow(q.answer), std::vector<std::string> {}) << q.answer;
    }
}

TEST(HelpQuestions, FindingTheWidgetsLeadsFirstToThePlacementPagesGalleryLink)
{
    // Desktops that list no user's own menu entries (openbox) leave the
    // placement page's link as the one sure way to the gallery.
    const HelpQuestion& finding = helpQuestions()[3];
    // Pins the index so a reordered list fails here instead of silently testing another question.
    ASSERT_EQ(finding.question, "找不到小组件或出演？");
    for (UILanguage language : UILanguage::allCases()) {
        SCOPED_TRACE(std::string(language.rawValue()));
        const std::string answer = Copy::text(finding.answer, language);
        // The answer must embed this link text exactly as the placement page produces it.
        const std::optional<std::string> link = placementGalleryLink(4, std::nullopt, language);
        ASSERT_TRUE(link);
        const std::size_t linkAt = answer.find(*link);
        // npos means the answer never mentions the link.
        ASSERT_NE(linkAt, std::string::npos) << answer;
        // The button that leads to the page and the page's own title, as they read.
        EXPECT_NE(answer.find(Copy::text("布置桌面", language)), std::string::npos) << answer;
        EXPECT_NE(answer.find(Copy::text("桌面布置", language)), std::string::npos) << answer;
        // The gallery is named only once the link has opened it.
        EXPECT_LT(linkAt, answer.find(Copy::text("pellowmar 小组件", language))) << answer;
    }
}

} // namespace
} // namespace pellowmar
