/*
 * Checks the texts Copy composes from templates, counts, slot numbers, names and causes, in each
 * language, against exact expected strings. Eight Copy objects, one per language, are made at
 * namespace scope. Most tests list Case rows that expectAll compares, so a single run reports
 * every mismatch with its label. Two tests build their own TextTables: one shows a Copy falling
 * back to English templates, the other shows the form of a cause following the translated message.
 * The last test covers byte counts in each language's number format.
 */
#include "text/builtin-text-tables.h"
#include "text/content-copy.h"
#include "text/copy.h"
#include "text/grid-size-label.h"
#include "text/text-table.h"

#include <gtest/gtest.h>

#include <limits>

namespace pellowmar {
namespace {

// Results for zh keep the source texts as they are passed in, as the cases below show for names
// and causes.
const Copy zh{UILanguage::zh};
const Copy zhHant{UILanguage::zhHant};
const Copy en{UILanguage::en};
const Copy ja{UILanguage::ja};
const Copy fr{UILanguage::fr};
const Copy de{UILanguage::de};
const Copy ko{UILanguage::ko};
const Copy es{UILanguage::es};

// what labels the row in a failure message; actual is the text under test, and expected is the
// exact string it must equal.
struct Case {
    const char* what;
    std::string actual;
    std::string expected;
};

// EXPECT rather than ASSERT, so a wrong row does not stop the rows after it from being checked.
void expectAll(const std::vector<Case>& cases)
{
    for (const auto& testCase : cases)
        EXPECT_EQ(testCase.actual, testCase.expected) << testCase.what;
}

// Slot indices count from zero but print from one with two digits, so {0, 2} reads 01 and 03. Only
// the separator differs by language, and an empty list gives an empty string.
TEST(ComposedTextsTest, SlotListsUseTwoDigitNumbersAndTheLanguagesSeparator)
{
    expectAll({
        {"zh", zh.slotNumbers({0, 2}), "01、03"},
        {"ja", ja.slotNumbers({0, 2}), "01・03"},
        {"en", en.slotNumbers({0, 2}), "01, 03"},
        {"zhHant", zhHant.slotNumbers({0, 2}), "01、03"},
        {"ko", ko.slotNumbers({0, 2, 8}), "01, 03, 09"},
        {"de", de.slotNumbers({4, 5}), "05, 06"},
        {"fr", fr.slotNumbers({0, 1}), "01, 02"},
        {"es", es.slotNumbers({6, 7}), "07, 08"},
        {"empty", fr.slotNumbers({}), ""},
    });
}

// Rows come first, then columns. English picks singular words for a count of 1, as 1 row × 1
// column shows.
TEST(ComposedTextsTest, GridSizeLabelInTheLanguagesWords)
{
    expectAll({
        {"zh", gridSizeLabel(2, 3, UILanguage::zh), "2 行 × 3 列"},
        {"zhHant", gridSizeLabel(2, 3, UILanguage::zhHant), "2 列 × 3 欄"},
        {"ja", gridSizeLabel(2, 3, UILanguage::ja), "2行 × 3列"},
        {"en plural", gridSizeLabel(2, 3, UILanguage::en), "2 rows × 3 columns"},
        {"en singular", gridSizeLabel(1, 1, UILanguage::en), "1 row × 1 column"},
        {"ko", gridSizeLabel(2, 3, UILanguage::ko), "2행 × 3열"},
        {"de", gridSizeLabel(3, 3, UILanguage::de), "Zeilen: 3 × Spalten: 3"},
        {"fr", gridSizeLabel(1, 2, UILanguage::fr), "Lignes\u202f: 1 × colonnes\u202f: 2"},
        {"es", gridSizeLabel(4, 2, UILanguage::es), "Filas: 4 × columnas: 2"},
    });
}

// Indices are zero-based here too, so changeSlot(2, …) names slot 3. Counts choose plural forms (0
// and 2 performers, but 1 performer) and feed derived numbers: extraWidgetsHint(4, 6) asks to
// remove 6 − 4 = 2, and fewerWidgetsHint(6, 4) asks to add 6 − 4 = 2.
TEST(ComposedTextsTest, GivenExamples)
{
    expectAll({
        {"changeSlot zh", zh.changeSlot(2, "墨团"), "更换格子 3：墨团"},
        {"changeSlot en", en.changeSlot(2, "墨团"), "Change slot 3: Inkball"},
        {"changeSlot ja", ja.changeSlot(2, "墨团"), "枠3を変更：すみだま"},
        {"fillSlot zh", zh.fillSlot(2), "填充格子 3"},
        {"fillSlot en", en.fillSlot(2), "Fill slot 3"},
        {"addNumberedWidgets 9 en", en.addNumberedWidgets(9), "Add 01 through 09, or any 9 different numbers, once each."},
        {"addNumberedWidgets 9 zh", zh.addNumberedWidgets(9), "添加「01」至「09」，或任选 9 个不重复的编号。"},
        {"addNumberedWidgets 1 ja", ja.addNumberedWidgets(1), "「01」（どの番号でも可）を追加し、"},
        {"addNumberedWidgets 1 zh", zh.addNumberedWidgets(1), "添加「01」（任一编号均可）。"},
        {"performerCount 1", en.performerCount(1), "1 performer"},
        {"performerCount 0", en.performerCount(0), "0 performers"},
        {"performerCount 2", en.performerCount(2), "2 performers"},
        {"performerCount ja", ja.performerCount(2), "2 件"},
        {"missingWidgetsHint one", en.missingWidgetsHint({4}), "Check that slot 05 is visible and all widgets share one size."},
        {"missingWidgetsHint two", en.missingWidgetsHint({0, 4}),
            "Check that slots 01, 05 are visible and all widgets share one size."},
        {"missingWidgetsHint zh", zh.missingWidgetsHint({0, 4}), "请确认已添加 01、05，露出整组并保持同一尺寸。"},
        {"choosePerformer zh", zh.choosePerformer("墨团"), "选择出演 墨团"},
        {"choosePerformer en", en.choosePerformer("墨团"), "Cast Inkball"},
        {"chooseLayout en", en.chooseLayout(1, 3), "Choose 1 row × 3 columns"},
        {"chooseLayout zh", zh.chooseLayout(2, 3), "选择排列 2 × 3"},
        {"chooseLayout ja", ja.chooseLayout(2, 3), "2行 × 3列を選ぶ"},
        {"placementDiagram zh", zh.placementDiagram(2, 3), "2 行 3 列的摆放示意"},
        {"irregularHint zh", zh.irregularHint(3, 3), "请把同尺寸小组件摆成 3 行 × 3 列，保持间距一致。"},
        {"irregularHint en", en.irregularHint(3, 3), "Arrange equal-size widgets in 3 rows × 3 columns with even spacing."},
        {"irregularHint ja", ja.irregularHint(3, 3), "同じサイズのウィジェットを3行 × 3列に、等間隔で並べてください。"},
        {"layoutMismatchHint en", en.layoutMismatchHint(2, 3, 3, 2),
            "Current setup: 2 × 3; desktop: 3 × 2. Match the setup, or return to edit and apply a different layout."},
        {"extraWidgetsHint zh", zh.extraWidgetsHint(4, 6),
            "方案需要 4 个小组件，桌面上有 6 个。请移除 2 个（编号任选，不重复即可），或先在 App 中重新选择排列。"},
        {"fewerWidgetsHint en", en.fewerWidgetsHint(6, 4),
            "This layout needs 6 widgets; 4 are on the desktop. Add 2 more with numbers not already used."},
        {"placeLittleWorlds 1", en.placeLittleWorlds(1), "Place your little world"},
        {"placeLittleWorlds 4", en.placeLittleWorlds(4), "Place your 4 little worlds"},
        {"revealWidgets 1", en.revealWidgets(1), "Reveal the widget to continue after detection."},
        {"notReadHint one", en.notReadHint({1}), "Slot 02 hasn't loaded this setup yet."},
        {"notReadHint two", en.notReadHint({1, 2}), "Slots 02, 03 haven't loaded this setup yet."},
        {"duplicateNumbersHint one", en.duplicateNumbersHint({0}),
            "Number 01 was added more than once (including on other displays). Keep one widget per number: right-click "
            "each extra one and choose Remove Widget."},
        {"contentHint two ja", ja.contentHint({0, 1}),
            "番号01・02のシーン画像をまだ確認できません。設定は保存済みです。更新後に再試行してください。"},
        {"removeExtraWidgets", en.removeExtraWidgets(1, 4), "Remove 1 extra widget, leaving 4."},
        {"addWidgets", en.addWidgets(2), "Add 2 pellowmar widgets beside your existing set."},
        {"unnumberedHint", en.unnumberedHint(1),
            "1 pellowmar widget has no number yet. Right-click it, choose Remove Widget and add a numbered widget instead."},
        {"unnumberedHint two ja", ja.unnumberedHint(2),
            "番号が未選択のペロウマーウィジェットが2個あります。右クリックして「ウィジェットを削除」を選び、番号付きのウィジェットを追加してください。"},
        {"recognitionHint en", en.recognitionHint("E201"), "Error E201"},
        {"recognitionHint zh", zh.recognitionHint("E202"), "错误编号：E202"},
        {"findAppInList ja", ja.findAppInList("pellowmar"), "一覧でpellowmarを探し、スイッチをオンにします。"},
        {"clearAnimationsTitle ja", ja.clearAnimationsTitle("墨团"), "「すみだま」のアニメーションを削除しますか？"},
    });
}

// Each check looks for the localised name inside the whole text instead of comparing the text, so
// the wording around the name may change freely.
TEST(ComposedTextsTest, NamesAreLocalisedInEveryForm)
{
    // The Chinese form keeps the source name; the other forms show the content
    // table's name, whether the template is translated yet or not.
    EXPECT_NE(zhHant.choosePerformer("墨团").find("墨團"), std::string::npos);
    EXPECT_NE(ko.useScene("墨团").find("잉크볼"), std::string::npos);
    EXPECT_NE(de.clearAnimationsMenuItem("小橙与团子").find("Koharu und Dango"), std::string::npos);
    EXPECT_EQ(zh.clearAnimationsMenuItem("小橙与团子"), "清理小橙与团子的动画…");
    // Application names are shown as given.
    EXPECT_EQ(en.dragAppIntoList("墨团"), "Drag 墨团 into the list in System Settings");
}

TEST(ComposedTextsTest, SingleWidgetStatusesAreInterfaceRows)
{
    expectAll({
        {"missing 1 en", en.widgetsMissing(1), "One widget is still missing"},
        {"updating 1 en", en.widgetsUpdating(1), "One widget is still updating"},
        // One: the interface row; three: the template row with 3 filled in.
        {"missing 1 fr", fr.widgetsMissing(1), "Un widget est encore introuvable"},
        {"missing 3 fr", fr.widgetsMissing(3), "Widgets introuvables\u202f: 3"},
        {"missing 3 zh", zh.widgetsMissing(3), "还有 3 格没找到"},
        {"missing 3 en", en.widgetsMissing(3), "3 widgets are still missing"},
        {"updating 3 ja", ja.widgetsUpdating(3), "3個の枠を更新中です"},
    });
}

TEST(ComposedTextsTest, UntranslatedTemplatesComeOutInEnglish)
{
    // Template rows in English only: every composed text falls back to its
    // English form, with the values in it; counts read as English counts them.
    const TextTable empty;
    // Only the English rows of the built-in templates file are loaded, and the other two tables
    // stay empty, so none of the languages below finds a row of its own.
    TextTable english;
    for (const auto& [source, text] :
        parseTextTableFile(builtinTextTableFile(BuiltinTextTable::templates, UILanguage::en)))
        english.set(source, UILanguage::en, text);
    const TextTables tables{&empty, &english, &empty};
    // Each language runs under a trace with its code, so a failing row names the language.
    for (UILanguage language : {UILanguage::zhHant, UILanguage::fr, UILanguage::de, UILanguage::ko, UILanguage::es}) {
        const Copy copy{language, &tables};
        SCOPED_TRACE(std::string(language.rawValue()));
        // fewerWidgetsHint(2, 1) shows that count words follow English too: "1 is" and "a number",
        // against "4 are" and "numbers" for (6, 4).
        expectAll({
            {"widgetsMissing", copy.widgetsMissing(3), "3 widgets are still missing"},
            {"fewerWidgetsHint", copy.fewerWidgetsHint(6, 4),
                "This layout needs 6 widgets; 4 are on the desktop. Add 2 more with numbers not already used."},
            {"slotNumbers", copy.slotNumbers({0, 2}), "01, 03"},
            {"fewerWidgetsHint one", copy.fewerWidgetsHint(2, 1),
                "This layout needs 2 widgets; 1 is on the desktop. Add 1 more with a number not already used."},
        });
    }
}

TEST(ComposedTextsTest, AFailuresCauseIsASentenceOfItsOwnOrFollowsAColon)
{
    struct Case {
        UILanguage language;
        const char* sentence; // "无法统计本地数据，请重试。" with "没有访问权限"
        const char* heading;  // "登录项设置未完成" with "找不到文件"; a sentence in Japanese and Korean
    };
    const std::vector<Case> cases {
        {UILanguage::zh, "无法统计本地数据，请重试。原因：没有访问权限。", "登录项设置未完成：找不到文件"},
        {UILanguage::zhHant, "無法統計本機資料，請重試。原因：沒有存取權限。", "登入時啟動設定未完成：找不到檔案"},
        {UILanguage::en, "Could not calculate local data. Try again. Cause: Permission denied.",
            "Couldn't change Open at Login: A file is missing"},
        {UILanguage::fr, "Impossible de calculer les données locales. Réessayez. Cause\u202f: accès refusé.",
            "Impossible de modifier «\u202fOuvrir à la connexion\u202f»\u202f: fichier introuvable"},
        {UILanguage::de,
            "Lokale Daten konnten nicht berechnet werden. Bitte versuchen Sie es erneut. Ursache: Zugriff verweigert.",
            "„Bei der Anmeldung öffnen“ konnte nicht geändert werden: Datei nicht gefunden"},
        {UILanguage::ja, "ローカルデータを集計できませんでした。もう一度お試しください。原因：アクセス権がありません。",
            "「ログイン時に起動」を設定できませんでした。原因：ファイルが見つかりません。"},
        {UILanguage::ko, "로컬 데이터를 계산하지 못했습니다. 다시 시도하세요. 원인: 접근 권한이 없습니다.",
            "‘로그인 시 실행’을 설정하지 못했습니다. 원인: 파일을 찾을 수 없습니다."},
        {UILanguage::es, "No se pudieron calcular los datos locales. Vuelva a intentarlo. Causa: permiso denegado.",
            "No se pudo cambiar «Abrir al iniciar sesión»: archivo no encontrado"},
    };
    for (const auto& testCase : cases) {
        const Copy copy {testCase.language};
        SCOPED_TRACE(std::string(testCase.language.rawValue()));
        // The cause goes in already translated by copy.text, while the message goes in as its
        // source text.
        EXPECT_EQ(copy.withCause("无法统计本地数据，请重试。", copy.text("没有访问权限")), testCase.sentence);
        EXPECT_EQ(copy.withCause("登录项设置未完成", copy.text("找不到文件")), testCase.heading);
        // A cause that ends a sentence itself does not end it twice; one
        // that looks like a template stays as it is.
        const std::string stop = copy.withCause("无法统计本地数据，请重试。", copy.text("下载的内容不完整，请重试。"));
        // ends_with checks that the cause's own full stop closes the result, with nothing added
        // after it.
        EXPECT_TRUE(stop.ends_with(copy.text("下载的内容不完整，请重试。"))) << stop;
        // Position 0: the translated heading still opens the result when the cause looks like a
        // template.
        EXPECT_EQ(copy.withCause("登录项设置未完成", "{0} #").find(copy.text("登录项设置未完成")), 0u);
        // The cause's braces and hash come through literally, so the cause is never filled in as a
        // template.
        EXPECT_NE(copy.withCause("登录项设置未完成", "{0} #").find("{0} #"), std::string::npos);
    }
}

// causeOnItsOwn capitalises the first letter where the language writes one, accented letters
// included (Échec); ja and zh come out as their rows stand.
TEST(ComposedTextsTest, ACauseOnItsOwnBeginsWithACapital)
{
    // The rows are written as they read after a colon.
    expectAll({
        {"fr", fr.causeOnItsOwn("没有访问权限"), "Accès refusé"},
        {"fr accent", fr.causeOnItsOwn("安全连接失败"), "Échec de la connexion sécurisée"},
        {"es", es.causeOnItsOwn("找不到文件"), "Archivo no encontrado"},
        {"de adjective", de.causeOnItsOwn("系统出现意外错误"), "Unerwarteter Systemfehler"},
        {"de noun", de.causeOnItsOwn("没有访问权限"), "Zugriff verweigert"},
        {"en", en.causeOnItsOwn("没有访问权限"), "Permission denied"},
        {"ja", ja.causeOnItsOwn("没有访问权限"), Copy::text("没有访问权限", UILanguage::ja)},
        {"zh", zh.causeOnItsOwn("没有访问权限"), "没有访问权限"},
    });
}

TEST(ComposedTextsTest, TheCausesFormFollowsTheMessageAsTheLanguageWordsIt)
{
    // A translation may end a sentence where the source does not, and the
    // other way round; the cause's form follows the translation.
    TextTable messages;
    // The de row for the bare message ends with a full stop, so the cause follows as a sentence of
    // its own, Ursache: …, with a closing stop.
    messages.set("设置未完成", UILanguage::de, "Die Einstellung wurde nicht übernommen.");
    // The es row drops the source's sentence end, so the cause follows after a colon.
    messages.set("设置未完成，请重试。", UILanguage::es, "Ajuste pendiente");
    // An exclamation mark also counts as a sentence end.
    messages.set("设置未完成，请重试。", UILanguage::de, "Bitte erneut versuchen!");
    // Only the first table is given and null stands for the others; zh, which has no row in it, is
    // judged by its source text.
    const TextTables tables {&messages, nullptr, nullptr};
    expectAll({
        {"de sentence", Copy {UILanguage::de, &tables}.withCause("设置未完成", "Eine Datei fehlt."),
            "Die Einstellung wurde nicht übernommen. Ursache: Eine Datei fehlt."},
        {"es heading", Copy {UILanguage::es, &tables}.withCause("设置未完成，请重试。", "permiso denegado"),
            "Ajuste pendiente: permiso denegado"},
        {"de exclamation", Copy {UILanguage::de, &tables}.withCause("设置未完成，请重试。", "Zugriff verweigert"),
            "Bitte erneut versuchen! Ursache: Zugriff verweigert."},
        {"zh source", Copy {UILanguage::zh, &tables}.withCause("设置未完成", "没有访问权限"), "设置未完成：没有访问权限"},
    });
}

// The entries an update found in its install folder are file names of the
// person's: shown as they are in every language, never looked up, translated
// or filled as a template, at most three of them.
TEST(ComposedTextsTest, EntriesInTheInstallFolderAreNamedAsTheyAre)
{
    // The folder path is quoted unchanged in every language.
    const std::string folder = "/home/u/.local/opt/pellowmar";
    expectAll({
        {"en", en.updateBlockedByForeignEntries(folder, {".directory", "notes.txt"}, false),
            "The update can’t be installed because pellowmar’s install folder (/home/u/.local/opt/pellowmar) holds "
            "more than pellowmar: “.directory”, “notes.txt”. Move what isn’t pellowmar’s out of that folder, then "
            "check for updates again. Nothing has been removed."},
        {"zh", zh.updateBlockedByForeignEntries(folder, {"notes.txt"}, false),
            "pellowmar 的安装文件夹（/home/u/.local/opt/pellowmar）中有不属于 pellowmar 的内容：“notes.txt”。"
            "因此无法安装更新。请将这些内容移出该文件夹，然后再次检查更新。pellowmar 没有删除任何内容。"},
        {"ja", ja.updateBlockedByForeignEntries(folder, {"a", "cache/"}, true),
            "ペロウマーのインストールフォルダ（/home/u/.local/opt/pellowmar）に、ペロウマーのものではない項目があります："
            "「a」・「cache/」など。このため、アップデートをインストールできません。これらの項目をフォルダの外に移動してから、"
            "もう一度アップデートを確認してください。何も削除されていません。"},
        {"fr", fr.updateBlockedByForeignEntries(folder, {"notes.txt"}, false),
            "La mise à jour ne peut pas être installée, car le dossier d’installation de pellowmar "
            "(/home/u/.local/opt/pellowmar) contient autre chose que pellowmar : « notes.txt ». "
            "Déplacez hors de ce dossier ce qui n’appartient pas à pellowmar, puis recherchez de nouveau les mises à "
            "jour. Rien n’a été supprimé."},
    });
    // Every language is checked, zh included, since file names must never pass through the tables.
    for (UILanguage language : UILanguage::allCases()) {
        const Copy copy {language};
        SCOPED_TRACE(std::string(language.rawValue()));
        // A name that is a source text of the tables stays the name.
        const std::string sourceName = copy.updateBlockedByForeignEntries(folder, {"全部"}, false);
        EXPECT_NE(sourceName.find("全部"), std::string::npos) << sourceName;
        // The absence check only means something when the language translates that source text
        // into something else.
        if (copy.text("全部") != "全部") {
            EXPECT_EQ(sourceName.find(copy.text("全部")), std::string::npos) << sourceName;
        }
        // Markup and template syntax in a name are text; a line feed shows
        // as the replacement character.
        const std::string odd
            = copy.updateBlockedByForeignEntries(folder, {"<b>{0}</b>", "{1, plural, other {#}}", "x\ny"}, false);
        EXPECT_NE(odd.find("<b>{0}</b>"), std::string::npos) << odd;
        EXPECT_NE(odd.find("{1, plural, other {#}}"), std::string::npos) << odd;
        // The line feed is replaced rather than dropped, which keeps x and y apart.
        EXPECT_NE(odd.find("x\uFFFDy"), std::string::npos) << odd;
        EXPECT_EQ(odd.find('\n'), std::string::npos) << odd;
        // Three names at most, and then that there are more.
        const std::string many = copy.updateBlockedByForeignEntries(folder, {"n1", "n2", "n3", "n4"}, false);
        EXPECT_NE(many.find("n3"), std::string::npos) << many;
        EXPECT_EQ(many.find("n4"), std::string::npos) << many;
        // The bool flag says there are more names than those listed: four names give the same text
        // as the first three with the flag set, and a different text from the three without it.
        EXPECT_EQ(many, copy.updateBlockedByForeignEntries(folder, {"n1", "n2", "n3"}, true));
        EXPECT_NE(many, copy.updateBlockedByForeignEntries(folder, {"n1", "n2", "n3"}, false));
    }
    // A name far longer than any real one is cut short.
    const std::string longName(400, 'x');
    // With 400 characters, the result holds the first 79 followed by an ellipsis, and does not
    // hold the first 100.
    const std::string cut = en.updateBlockedByForeignEntries(folder, {longName}, false);
    EXPECT_EQ(cut.find(longName.substr(0, 100)), std::string::npos);
    EXPECT_NE(cut.find(longName.substr(0, 79) + "…"), std::string::npos) << cut;
}

// Decimal units are used, 1000 bytes to the kilobyte, with at most three significant digits in
// every case here. So 1 250 000 000 gives 1.25 GB, and 999 999 rounds to 1000 kB, which is printed
// as 1 MB. The largest int64, 9 223 372 036 854 775 807, reads 9.22 EB. fr puts a narrow no-break
// space before its own unit letters (Mo, Eo), and ko writes no space at all.
TEST(ByteCountTest, FormatsFileSizesInTheLanguagesLocale)
{
    expectAll({
        {"zero", en.byteCount(0), "0 bytes"},
        {"one", en.byteCount(1), "1 byte"},
        {"bytes", en.byteCount(999), "999 bytes"},
        {"kilobytes", en.byteCount(1000), "1 kB"},
        {"rounds up a unit", en.byteCount(999'999), "1 MB"},
        {"megabytes", en.byteCount(1'500'000), "1.5 MB"},
        {"gigabytes", en.byteCount(1'250'000'000), "1.25 GB"},
        {"de decimal comma", de.byteCount(1'500'000), "1,5 MB"},
        {"fr", fr.byteCount(2'500'000), "2,5\u202fMo"},
        {"petabytes", en.byteCount(1'500'000'000'000'000), "1.5 PB"},
        {"rounds up to exabytes", en.byteCount(999'999'999'999'999'999), "1 EB"},
        {"exabytes", en.byteCount(std::numeric_limits<std::int64_t>::max()), "9.22 EB"},
        {"exabytes fr", fr.byteCount(std::int64_t{4'610'000'000'000'000'000}), "4,61\u202fEo"},
        {"exabytes zhHant", zhHant.byteCount(std::int64_t{2'000'000'000'000'000'000}), "2 EB"},
        {"exabytes ko", ko.byteCount(std::int64_t{2'000'000'000'000'000'000}), "2EB"},
    });
    // Japanese is only required to give some text here.
    EXPECT_FALSE(ja.byteCount(2048).empty());
}

} // namespace
} // namespace pellowmar
