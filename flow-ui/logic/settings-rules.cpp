/*
 * Decides the settings window's content from ModelState: sidebar categories with their titles and
 * symbols, the status line, the local-data card, the clear-data confirmation texts, the language
 * menu and the help questions. The functions only read the state and build texts through Copy.
 */
#include "flow-ui/logic/settings-rules.h"

#include "model/model-state.h"
#include "text/copy.h"
#include "text/language-preference.h"

namespace pellowmar {

std::vector<SettingsCategory> sidebarCategories(bool hasUpdater)
{
    // Updates is appended last, and only when an updater exists.
    std::vector<SettingsCategory> list {
        SettingsCategory::Account, SettingsCategory::General, SettingsCategory::Desktop, SettingsCategory::Data};
    if (hasUpdater)
        list.push_back(SettingsCategory::Updates);
    return list;
}

std::string categoryTitle(SettingsCategory category, bool accountKnown)
{
    // Every other case uses the category's raw value as its title.
    if (category == SettingsCategory::Account && !accountKnown)
        return "登录 / 注册";
    return std::string(rawValue(category));
}

std::string categorySymbol(SettingsCategory category)
{
    // With no default, a compiler can warn when a category is added; Updates falls out to the
    // final return.
    switch (category) {
    case SettingsCategory::Account:
        return "person.crop.circle";
    case SettingsCategory::General:
        return "slider.horizontal.3";
    case SettingsCategory::Desktop:
        return "rectangle.3.group";
    case SettingsCategory::Data:
        return "internaldrive";
    case SettingsCategory::Updates:
        break;
    }
    return "arrow.triangle.2.circlepath";
}

std::optional<std::string> settingsStatusLine(const ModelState& state)
{
    // An inline status takes precedence over the notice; with neither the result is empty.
    if (state.inlineStatus)
        return state.inlineStatus;
    return state.notice;
}

LocalDataCard localDataCard(const ModelState& state)
{
    const Copy copy {state.language};
    LocalDataCard card;
    if (state.localDataUsage)
        card.total = copy.byteCount(state.localDataUsage->totalBytes());
    else
        card.total = copy.text(state.measuringLocalData ? "正在统计…" : "暂时无法统计");
    // An error takes precedence over usage; with neither, the body keeps its default.
    if (state.localDataError)
        card.body = LocalDataBody::error;
    else if (state.localDataUsage)
        card.body = LocalDataBody::usage;
    card.clearAllTitle = copy.text(state.clearingData ? "正在清理…" : "全部清除");
    // Clearing needs measured usage and no busy state.
    card.clearAllEnabled = !state.busy && state.localDataUsage.has_value();
    return card;
}

ClearDataTexts clearDataTexts(const ModelState& state, bool inUse)
{
    const Copy copy {state.language};
    ClearDataTexts texts;
    const std::optional<Performer>& performer = state.cleanupPerformer;
    // Clearing everything always quits; clearing one performer's animations quits only while that
    // animation is in use.
    texts.quits = !performer || inUse;
    if (!performer) {
        texts.title = copy.text("清理下载内容和缓存？");
        texts.message = copy.text("将删除已下载的出演与场景及本地缓存。出演选择、桌面与待应用配置及偏好设置会保留。");
        if (state.localDataUsage)
            texts.size = copy.byteCount(state.localDataUsage->totalBytes());
        texts.consequence = copy.text("清理后 pellowmar 将退出。再次打开时会重新下载所需内容，再按原配置检查桌面。");
    } else {
        texts.title = copy.clearAnimationsTitle(performer->name);
        texts.message = copy.clearAnimationsMessage(performer->name);
        // The first animation matching the performer's id supplies the size; with no match the
        // size stays unset.
        if (state.localDataUsage)
            for (const LocalDataUsage::Animation& animation : state.localDataUsage->animations)
                if (animation.performer.id == performer->id) {
                    texts.size = copy.byteCount(animation.bytes);
                    break;
                }
        texts.consequence = copy.text(inUse ? "该动画正在使用。清理后 pellowmar 将退出；再次打开时会按原配置重新下载。"
                                            : "再次选择这个动画时，会重新下载所需内容。");
    }
    // No system permission is involved on Linux; the autostart entry is the one
    // desktop setting the app makes.
    if (texts.quits)
        texts.keptNote = copy.text("已有小组件和「登录时启动」设置会保留；内容下载完成前，小组件可能暂时显示空白。");
    texts.confirmTitle = copy.text(texts.quits ? "清理并退出" : "清理动画");
    return texts;
}

std::vector<LanguageOption> languageOptions(UILanguage language)
{
    // The current language labels only the "system" entry; each language is listed under its own
    // endonym.
    std::vector<LanguageOption> options {{"system", Copy::text("跟随系统", language)}};
    for (UILanguage option : UILanguage::allCases())
        options.push_back({std::string(option.rawValue()), std::string(option.endonym())});
    return options;
}

std::string languageMenuValue(const std::string& preference, UILanguage language)
{
    // A stored value that is not recognised is treated as following the system.
    const LanguagePreference stored = LanguagePreference::fromRawValue(preference).value_or(LanguagePreference::system);
    if (stored == LanguagePreference::system)
        return Copy::text("跟随系统", language);
    return std::string(stored.resolved().endonym());
}

const std::vector<HelpQuestion>& helpQuestions()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<HelpQuestion> questions {
        {"如何更换场景？", "点击一格场景，选好后点「应用」。每次只替换这一格，其他场景与排列会保留。"},
        {"如何调整排列？", "选择排列后，右侧场景立即按相同行列展示，并自动适配窗口。填好新增的空格，再点「应用」。"},
        {"为什么小组件变灰了？",
            "右键小组件 → 编辑小组件，开启「始终全彩」以保留场景图片原色。若小组件仍变灰或显示空白，通常是它还没读到这次搭配：打开 pellowmar，点「应用并检测」，小组件会重新绘制。"},
        {"找不到小组件或出演？",
            "先打开一次 pellowmar，点「布置桌面」，再在「桌面布置」页点「添加小组件…」打开「pellowmar 小组件」，搜索 pellowmar；也可以从应用程序菜单打开「pellowmar 小组件」。已有小组件时，露出整组并在设置里点「重新定位」。"},
    };
    return questions;
}

} // namespace pellowmar
