// The composed interface texts: each builds the Chinese template, the complete
// Japanese text and the complete English text, and lets Copy::localized pick.
#include "text/copy.h"

#include "text/grid-size-label.h"
#include "text/shown-file-name.h"

#include <algorithm>

#include <cstdio>

namespace pellowmar {

namespace {

// Lets cat take strings, literals and ints in one brace list. An int is converted into owned, and
// text then views it; this works only because owned is declared before text and so is built first.
struct Piece {
    Piece(std::string_view text) : text(text) {}
    Piece(const char* text) : text(text) {}
    Piece(const std::string& text) : text(text) {}
    Piece(int number) : owned(std::to_string(number)), text(owned) {}
    std::string owned;
    std::string_view text;
};

// Joins the pieces in order with nothing between them: cat({3, " × ", 4}) gives "3 × 4".
std::string cat(std::initializer_list<Piece> pieces)
{
    std::string joined;
    for (const auto& piece : pieces)
        joined += piece.text;
    return joined;
}

// Pads to at least two digits: 7 gives "07", 12 gives "12" and 123 gives "123". Sixteen bytes hold
// any int with its sign.
std::string twoDigits(int number)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", number);
    return buffer;
}

// Rows and columns with the multiplication sign, as the grid pictures show them.
std::string gridText(int rows, int columns)
{
    // gridText(2, 3) gives "2 × 3". It is used both as a Chinese template argument and inside the
    // Japanese and English texts.
    return cat({rows, " × ", columns});
}

} // namespace

// Slots arrive zero-based and are shown one-based with two digits, so in English {0, 4} gives "01,
// 05". An empty list gives an empty string, and no separator is looked up.
std::string Copy::slotNumbers(const std::vector<int>& slots) const
{
    if (slots.empty())
        return {};
    // The separator is a Template with no arguments. Chinese gets "、" as it is, and languages
    // other than Japanese and English look up the row for "、".
    const std::string separator = localized(Template("、"), "・", ", ");
    std::string list;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        if (i > 0)
            list += separator;
        list += twoDigits(slots[i] + 1);
    }
    return list;
}

// Chinese fills the grid in as argument {0}, while Japanese and English are written out in full.
// English also uses gridSizeLabel, which depends on the language, instead of the bare "rows ×
// columns".
std::string Copy::chooseLayout(int rows, int columns) const
{
    return localized(Template("选择排列 ").value(gridText(rows, columns)),
        cat({rows, "行 × ", columns, "列を選ぶ"}),
        cat({"Choose ", gridSizeLabel(rows, columns, language)}));
}

std::string Copy::customLayout(int rows, int columns) const
{
    return localized(Template("选择自定义排列 ").value(gridText(rows, columns)),
        cat({rows, "行 × ", columns, "列のカスタム配置"}),
        cat({"Custom layout: ", gridSizeLabel(rows, columns, language)}));
}

std::string Copy::placementDiagram(int rows, int columns) const
{
    return localized(Template().value(rows).text(" 行 ").value(columns).text(" 列的摆放示意"),
        cat({rows, "行 × ", columns, "列の配置図"}),
        cat({"Placement: ", gridSizeLabel(rows, columns, language)}));
}

std::string Copy::equalSizeGrid(int rows, int columns) const
{
    const std::string grid = gridText(rows, columns);
    // The grid is passed as a string, so the Chinese template text is "{0} · 同一尺寸" with "2 × 3" as
    // its one argument.
    return localized(Template().value(grid).text(" · 同一尺寸"), cat({grid, " · 同じサイズ"}), cat({grid, " · Equal size"}));
}

std::string Copy::irregularHint(int rows, int columns) const
{
    // The label is built once and serves as the Chinese argument and inside both written-out
    // texts.
    const std::string label = gridSizeLabel(rows, columns, language);
    return localized(Template("请把同尺寸小组件摆成 ").value(label).text("，保持间距一致。"),
        cat({"同じサイズのウィジェットを", label, "に、等間隔で並べてください。"}),
        cat({"Arrange equal-size widgets in ", label, " with even spacing."}));
}

std::string Copy::layoutMismatchHint(int expectedRows, int expectedColumns, int actualRows, int actualColumns) const
{
    const std::string expected = gridText(expectedRows, expectedColumns);
    const std::string actual = gridText(actualRows, actualColumns);
    // The expected grid becomes {0} and the actual grid {1}; a translated row may place them in
    // either order.
    return localized(
        Template("当前方案：").value(expected).text("；检测到桌面：").value(actual).text("。请按方案摆放，或返回搭配修改排列后应用。"),
        cat({"現在の設定：", expected, "。デスクトップ：", actual,
            "。設定どおりに配置するか、編集に戻って配置を変更し適用してください。"}),
        cat({"Current setup: ", expected, "; desktop: ", actual,
            ". Match the setup, or return to edit and apply a different layout."}));
}

std::string Copy::choosePerformer(std::string_view name) const
{
    // The name is a source text. Japanese and English embed its translation, while the Chinese
    // template keeps the untranslated name as its argument. A translated template row therefore
    // looks the name up again in its own language through shownArguments.
    const std::string shown = text(name);
    return localized(Template("选择出演 ").value(name), cat({"出演「", shown, "」を選ぶ"}), cat({"Cast ", shown}));
}

std::string Copy::useScene(std::string_view name) const
{
    const std::string shown = text(name);
    return localized(Template("使用场景 ").value(name), cat({shown, "を使う"}), cat({"Use scene ", shown}));
}

std::string Copy::changeSlot(int slot, std::string_view name) const
{
    const std::string shown = text(name);
    // Slots here show one-based but without padding: slot 0 reads "Change slot 1: …", unlike the
    // "01" from slotNumbers.
    return localized(Template("更换格子 ").value(slot + 1).text("：").value(name),
        cat({"枠", slot + 1, "を変更：", shown}), cat({"Change slot ", slot + 1, ": ", shown}));
}

std::string Copy::fillSlot(int slot) const
{
    return localized(Template("填充格子 ").value(slot + 1), cat({"枠", slot + 1, "のシーンを選ぶ"}), cat({"Fill slot ", slot + 1}));
}

std::string Copy::clearAnimationsMenuItem(std::string_view name) const
{
    const std::string shown = text(name);
    return localized(Template("清理").value(name).text("的动画…"), cat({"「", shown, "」のアニメーションを削除…"}),
        cat({"Clear ", shown, " animation…"}));
}

std::string Copy::clearAnimationsTitle(std::string_view name) const
{
    const std::string shown = text(name);
    return localized(Template("清理").value(name).text("的动画？"), cat({"「", shown, "」のアニメーションを削除しますか？"}),
        cat({"Clear ", shown, " animation?"}));
}

std::string Copy::clearAnimationsMessage(std::string_view name) const
{
    const std::string shown = text(name);
    return localized(Template("将删除").value(name).text("已下载的动画与场景。其他动画、预览图、桌面配置和偏好设置会保留。"),
        cat({"「", shown,
            "」のダウンロード済みアニメーションとシーンを削除します。他のアニメーション、プレビュー、デスクトップ配置、環境設定は保持されます。"}),
        cat({"This removes downloaded animation and scenes for ", shown,
            ". Other animations, previews, desktop setups and preferences will be kept."}));
}

std::string Copy::performerCount(int count) const
{
    // counted takes only the Chinese template and the Japanese text. English comes from the
    // template table's English row filled with the count, and if that row is missing, from the
    // Chinese template filled as it is.
    return counted(Template().value(count).text(" 位出演"), cat({count, " 件"}));
}

std::string Copy::downloadedCount(int count) const
{
    return localized(Template().value(count).text(" 个已下载"), cat({count, " 件ダウンロード済み"}), cat({count, " downloaded"}));
}

std::string Copy::downloadedOfTotal(int downloaded, int total) const
{
    // Chinese and Japanese add a counter word after the total; English shows only "3 / 8".
    return localized(Template().value(downloaded).text(" / ").value(total).text(" 位"),
        cat({downloaded, " / ", total, " 件"}), cat({downloaded, " / ", total}));
}

std::string Copy::slotsStillEmpty(int count) const
{
    return counted(Template("还有 ").value(count).text(" 格待填充"), cat({"あと", count, "枠を選んでください"}));
}

std::string Copy::placeLittleWorlds(int count) const
{
    return counted(Template("把 ").value(count).text(" 个小世界摆好"), cat({count, "個の小さな世界を並べましょう"}));
}

std::string Copy::addWidgets(int count) const
{
    return counted(Template("在现有小组件旁再添加 ").value(count).text(" 个 pellowmar 小组件。"),
        cat({"今ある配置の隣にペロウマーを", count, "個追加します。"}));
}

std::string Copy::removeExtraWidgets(int extra, int keeping) const
{
    return counted(Template("移除多余的 ").value(extra).text(" 个小组件，保留 ").value(keeping).text(" 个。"),
        cat({"余った", extra, "個を削除し、", keeping, "個を残します。"}));
}

std::string Copy::findAppInList(std::string_view appName) const
{
    return localized(Template("在列表中找到 ").value(appName).text("，打开它的开关。"),
        cat({"一覧で", appName, "を探し、スイッチをオンにします。"}),
        cat({"Find ", appName, " in the list and turn it on."}));
}

std::string Copy::appNotInList(std::string_view appName) const
{
    return localized(Template("列表里没有 ").value(appName).text("？把这个图标拖进列表，也可以用列表下方的 ＋ 添加。"),
        cat({"一覧に", appName, "がない場合は、このアイコンを一覧にドラッグするか、一覧の下の＋で追加します。"}),
        cat({appName, " not in the list? Drag this icon into it, or add it with + below the list."}));
}

std::string Copy::dragAppIntoList(std::string_view appName) const
{
    return localized(Template("拖动 ").value(appName).text(" 到系统设置的权限列表"),
        cat({appName, "をシステム設定の一覧にドラッグ"}),
        cat({"Drag ", appName, " into the list in System Settings"}));
}

std::string Copy::addNumberedWidgets(int count) const
{
    // A single widget gets its own wording with no count. For 3, last is "03", and English reads
    // "Add 01 through 03, or any 3 different numbers, once each."
    if (count == 1)
        return localized(Template("添加「01」（任一编号均可）。"), "「01」（どの番号でも可）を追加し、", "Add 01 (any number works).");
    const std::string last = twoDigits(count);
    return localized(Template("添加「01」至「").value(last).text("」，或任选 ").value(count).text(" 个不重复的编号。"),
        cat({"「01」〜「", last, "」、または重複しない任意の", count, "個を追加してください。"}),
        cat({"Add 01 through ", last, ", or any ", count, " different numbers, once each."}));
}

std::string Copy::revealWidgets(int count) const
{
    return counted(Template("请完整露出 ").value(count).text(" 个小组件，定位后即可继续。"),
        cat({count, "個すべてが見えるようにしてください。検出後に続けられます。"}));
}

std::string Copy::widgetsMissing(int count) const
{
    // The one-widget case is a plain source text found through text(), not a template row, so it
    // is looked up in the content table and then the interface table.
    if (count == 1)
        return text("还有一格没找到");
    return counted(Template("还有 ").value(count).text(" 格没找到"), cat({"まだ", count, "つ見つかりません"}));
}

std::string Copy::widgetsUpdating(int count) const
{
    if (count == 1)
        return text("有一格还在更新");
    return counted(Template("有 ").value(count).text(" 格还在更新"), cat({count, "個の枠を更新中です"}));
}

std::string Copy::extraWidgetsHint(int expected, int actual) const
{
    // Expected 4 and actual 6 give extra 2, the number the user is asked to remove; the text reads
    // as meant only when actual exceeds expected.
    const int extra = actual - expected;
    return counted(Template("方案需要 ")
                       .value(expected)
                       .text(" 个小组件，桌面上有 ")
                       .value(actual)
                       .text(" 个。请移除 ")
                       .value(extra)
                       .text(" 个（编号任选，不重复即可），或先在 App 中重新选择排列。"),
        cat({"この配置には", expected, "個必要ですが、", actual, "個あります。", extra,
            "個削除するか（番号は重複しなければ自由）、先にアプリで配置を選び直してください。"}));
}

std::string Copy::fewerWidgetsHint(int expected, int actual) const
{
    // Expected 6 and actual 4 give missing 2; this is the counterpart of extraWidgetsHint for too
    // few widgets.
    const int missing = expected - actual;
    return counted(Template("方案需要 ")
                       .value(expected)
                       .text(" 个小组件，桌面上有 ")
                       .value(actual)
                       .text(" 个。请再添加 ")
                       .value(missing)
                       .text(" 个编号不重复的小组件。"),
        cat({"この配置には", expected, "個必要ですが、", actual, "個しかありません。番号が重複しないウィジェットをあと", missing,
            "個追加してください。"}));
}

std::string Copy::missingWidgetsHint(const std::vector<int>& slots) const
{
    const std::string list = slotNumbers(slots);
    // English chooses singular or plural from the slot count: {2} gives "Check that slot 03 is
    // visible and all widgets share one size."
    const bool one = slots.size() == 1;
    return localized(Template("请确认已添加 ").value(list).text("，露出整组并保持同一尺寸。"),
        cat({"枠", list, "が隠れていないか確認し、すべて同じサイズにしてください。"}),
        cat({"Check that ", one ? "slot" : "slots", " ", list, " ", one ? "is" : "are",
            " visible and all widgets share one size."}));
}

std::string Copy::duplicateNumbersHint(const std::vector<int>& slots) const
{
    const std::string list = slotNumbers(slots);
    // {0, 1} gives "Numbers 01, 02 were added more than once …" in English; a single slot takes
    // "Number" and "was".
    const bool one = slots.size() == 1;
    // Each widget's own menu removes it; there is no other place an extra one
    // could be hiding.
    return localized(Template("编号 ")
                         .value(list)
                         .text(" 的小组件添加了不止一个（也包括其他屏幕上的）。请每个编号只保留一个：右键多余的小组件，选「移除小组件」。"),
        cat({"番号", list,
            "のウィジェットが複数あります（ほかの画面のものも含みます）。各番号1つだけにしてください。余分なウィジェットを右クリックして"
            "「ウィジェットを削除」を選びます。"}),
        cat({one ? "Number" : "Numbers", " ", list, " ", one ? "was" : "were",
            " added more than once (including on other displays). Keep one widget per number: right-click each extra one "
            "and choose Remove Widget."}));
}

std::string Copy::notReadHint(const std::vector<int>& slots) const
{
    const std::string list = slotNumbers(slots);
    const bool one = slots.size() == 1;
    // A single slot {0} gives "Slot 01 hasn't loaded this setup yet."
    return localized(Template("格子 ").value(list).text(" 还没有读取这次搭配。"),
        cat({"枠", list, "はまだ今回の内容を読み込んでいません。"}),
        cat({one ? "Slot" : "Slots", " ", list, " ", one ? "hasn't" : "haven't", " loaded this setup yet."}));
}

std::string Copy::contentHint(const std::vector<int>& slots) const
{
    const std::string list = slotNumbers(slots);
    // Chooses "widget" or "widgets" to match the one-based list, such as "widgets 02, 04".
    const bool one = slots.size() == 1;
    return localized(Template("还未确认编号 ").value(list).text(" 的场景画面。搭配已保留，请等候小组件刷新后重试。"),
        cat({"番号", list, "のシーン画像をまだ確認できません。設定は保存済みです。更新後に再試行してください。"}),
        cat({"Scene images for ", one ? "widget" : "widgets", " ", list,
            " are not confirmed. Your setup is saved; wait for widgets to refresh, then retry."}));
}

std::string Copy::unnumberedHint(int count) const
{
    // The widget host cannot change a placed widget's number: the widget is
    // removed from its own menu and a numbered one added.
    return counted(Template("有 ").value(count).text(" 个 pellowmar 小组件还没有选择编号。请右键它，选「移除小组件」，再改加带编号的小组件。"),
        cat({"番号が未選択のペロウマーウィジェットが", count,
            "個あります。右クリックして「ウィジェットを削除」を選び、番号付きのウィジェットを追加してください。"}));
}

std::string Copy::displaysHint(int count) const
{
    return counted(Template("这组小组件分布在 ").value(count).text(" 块屏幕上。请把整组移到同一块屏幕。"),
        cat({"ウィジェットが", count, "つの画面に分かれています。すべて同じ画面に移してください。"}));
}

std::string Copy::recognitionHint(std::string_view code) const
{
    // The code is a Chinese template argument, so in other languages shownArguments tries it as a
    // source text and keeps it unchanged when no row matches. Japanese and English show it as
    // given.
    return localized(Template("错误编号：").value(code), cat({"エラー番号：", code}), cat({"Error ", code}));
}

std::string Copy::updateBlockedByForeignEntries(
    std::string_view folder, const std::vector<std::string>& entries, bool more) const
{
    // Names from the person's folder: shown as they are, each in the language's
    // quotation marks, and never looked up as source texts.
    const std::string separator = localized(Template("、"), "・", ", ");
    // At most maxShownForeignEntries names are listed. With five entries and a limit of three,
    // three names appear and the list gets the "and more" ending.
    const std::size_t shownCount = std::min(entries.size(), maxShownForeignEntries);
    std::string list;
    for (std::size_t i = 0; i < shownCount; ++i) {
        if (i > 0)
            list += separator;
        const std::string name = shownFileName(entries[i]);
        // Each name is quoted through its own small template, so the quotation marks come from the
        // language's row while the name itself stays unchanged.
        list += localizedAsGiven(Template("“").value(name).text("”"), cat({"「", name, "」"}), cat({"“", name, "”"}));
    }
    // The suffix is added when the caller reports more entries than it passed, or when this
    // function dropped some itself.
    if (more || entries.size() > shownCount)
        list = localizedAsGiven(Template().value(list).text("等"), cat({list, "など"}), cat({list, " and more"}));
    const std::string shownFolder = shownFileName(folder, 160);
    // localizedAsGiven keeps the folder and the list as given, and the list's quotes and
    // separators are already in the target language.
    return localizedAsGiven(Template("pellowmar 的安装文件夹（")
                                .value(shownFolder)
                                .text("）中有不属于 pellowmar 的内容：")
                                .value(list)
                                .text("。因此无法安装更新。请将这些内容移出该文件夹，然后再次检查更新。pellowmar 没有删除任何内容。"),
        cat({"ペロウマーのインストールフォルダ（", shownFolder, "）に、ペロウマーのものではない項目があります：", list,
            "。このため、アップデートをインストールできません。これらの項目をフォルダの外に移動してから、もう一度アップデートを確認してください。何も削除されていません。"}),
        cat({"The update can’t be installed because pellowmar’s install folder (", shownFolder,
            ") holds more than pellowmar: ", list,
            ". Move what isn’t pellowmar’s out of that folder, then check for updates again. Nothing has been removed."}));
}

} // namespace pellowmar
