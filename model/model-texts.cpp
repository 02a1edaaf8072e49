/*
 * Builds the interface texts for fill counts, scene and frequency notices, the resting status and
 * the Open at Login failure hint. Each function makes a Copy for the language and gives it a
 * Chinese Template with the values inserted, along with finished Japanese and, in most cases,
 * English strings.
 */
#include "model/model-texts.h"

#include "text/copy.h"
#include "text/shown-file-name.h"

namespace pellowmar {

namespace {
// Decimal text for the Japanese and English strings; the Chinese template gets the int itself
// through value().
std::string number(int value) { return std::to_string(value); }
} // namespace

std::string filledLabel(int filled, int total, UILanguage language)
{
    // With filled 3 and total 6, the English string is "3 / 6 filled".
    return Copy {language}.localized(Copy::Template("已填 ").value(filled).text(" / ").value(total),
        number(filled) + " / " + number(total) + " 選択済み", number(filled) + " / " + number(total) + " filled");
}

std::string fillScenesHint(int count, UILanguage language)
{
    // counted is given only a Chinese template and a Japanese string, with no English one.
    return Copy {language}.counted(Copy::Template("补齐 ").value(count).text(" 个场景，再应用并按指引摆放。"),
        "残り" + number(count) + "枠を埋め、適用して配置してください。");
}

std::string sceneChangedNotice(std::string_view name, UILanguage language)
{
    const Copy copy {language};
    const std::string localized = copy.text(name);
    // The template gets the raw name, while the Japanese and English strings use copy.text(name).
    return copy.localized(Copy::Template("场景已换成").value(name), localized + "に変更しました",
        "Scene changed to " + localized);
}

std::string frequencyNotice(std::string_view label, UILanguage language)
{
    const Copy copy {language};
    const std::string localized = copy.text(label);
    return copy.localized(Copy::Template("演出频率：").value(label), "再生の頻度：" + localized,
        "Playback frequency: " + localized);
}

std::string restingStatusText(std::string_view time, UILanguage language)
{
    // Copied because std::string has no operator+ that takes a string_view.
    const std::string text(time);
    return Copy {language}.localized(Copy::Template("出演在休息 · ").value(time).text(" 开始下一轮"),
        "キャラクターは休憩中 · " + text + "に次の再生", "The cast is resting · Next round at " + text);
}

std::string loginItemHint(bool turningOn, std::string_view folder, UILanguage language)
{
    // A folder from the environment, shown as a file's name is.
    const std::string shown = shownFileName(folder, 160);
    const Copy copy {language};
    // The two branches differ only in saying the switch did not turn on or did not turn off.
    if (turningOn) {
        return copy.localizedAsGiven(
            Copy::Template("登录时启动没有打开。请确认自动启动文件夹（").value(shown).text("）可以写入，再试一次。"),
            "「ログイン時に起動」をオンにできませんでした。自動起動フォルダ（" + shown
                + "）に書き込めるか確認してから、もう一度お試しください。",
            "Open at Login didn't turn on. Make sure your autostart folder (" + shown
                + ") can be written to, then try again.");
    }
    return copy.localizedAsGiven(
        Copy::Template("登录时启动没有关闭。请确认自动启动文件夹（").value(shown).text("）可以写入，再试一次。"),
        "「ログイン時に起動」をオフにできませんでした。自動起動フォルダ（" + shown
            + "）に書き込めるか確認してから、もう一度お試しください。",
        "Open at Login didn't turn off. Make sure your autostart folder (" + shown
            + ") can be written to, then try again.");
}

} // namespace pellowmar
