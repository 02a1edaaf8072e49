#pragma once
#include "text/ui-language.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

class TextTable;

// Tables a Copy reads in place of the built-in ones; a null table means the
// usual one (the built-in interface and template tables, the installed content
// table or the built-in one). Lets a check hand in rows the shipped tables never
// have, such as a row that lacks a language.
struct TextTables {
    const TextTable* interface = nullptr;
    const TextTable* templates = nullptr;
    const TextTable* content = nullptr;
};

// The interface's texts in one language. Every visible text is written in the
// code as its Simplified Chinese source text, which is also the key of its
// translations. Code that has no Copy at hand uses `Copy{UILanguage::current()}`.
struct Copy {
    UILanguage language = UILanguage::zh;
    // Null for the usual tables; the pointee must outlive this Copy.
    const TextTables* tables = nullptr;

    // A composed source text under construction: the Chinese template with "{N}"
    // placeholders and the values that fill them. Each value appends the
    // placeholder of the next argument index:
    //   Copy::Template().text("更换格子 ").value(3).text("：").value(name)
    // gives the template "更换格子 {0}：{1}" with the arguments "3" and name.
    class Template {
    public:
        Template() = default;
        explicit Template(std::string_view literal) { text(literal); }

        Template& text(std::string_view literal);
        Template& value(std::string_view argument);
        Template& value(const char* argument) { return value(std::string_view(argument)); }
        Template& value(const std::string& argument) { return value(std::string_view(argument)); }
        // Integers in plain decimal: no leading zeros, no digit grouping.
        template <std::integral T>
            requires(!std::same_as<T, bool> && !std::same_as<T, char>)
        Template& value(T number)
        {
            return value(std::string_view(std::to_string(number)));
        }

        const std::string& templateText() const { return text_; }
        const std::vector<std::string>& arguments() const { return arguments_; }

    private:
        std::string text_;
        std::vector<std::string> arguments_;
    };

    // The source text in `language`: the installed content table first, then the
    // interface table; a missing language falls back to English, a missing row to
    // the source. Never fails. `zh` returns the source without any lookup.
    static std::string text(std::string_view source, UILanguage language);
    std::string text(std::string_view source) const;

    // A composed text in this Copy's language. The caller gives the complete
    // Japanese and English texts; Chinese fills the template itself; the other
    // languages translate the template through the template table (then the
    // interface table) and fill it with the arguments, each localised where a
    // table knows it. Falls back to the English text.
    std::string localized(const Template& source, std::string_view ja, std::string_view en) const;
    // As `localized`, but every argument is inserted as it is, never taken for a
    // source text and translated: for values from outside, such as a file's
    // name, which read as they were given ("全部" stays "全部" in German).
    std::string localizedAsGiven(const Template& source, std::string_view ja, std::string_view en) const;

    // A composed text that carries counts: as `localized`, but the English text
    // is the template row's own English, filled with the counts by the English
    // plural rule ("1 widget", "2 widgets"); it is also what the languages the
    // row lacks fall back to. Without an English row the filled Chinese shows.
    std::string counted(const Template& source, std::string_view ja) const;

    // The message (a source text) of a failure with its cause, a text already
    // in this language: a message that ends a sentence as this language words
    // it gets the cause as a sentence of its own ("…请重试。原因：没有访问权限。"),
    // any other is followed by a colon and the cause. Every language words
    // both forms in its own row.
    std::string withCause(std::string_view message, std::string_view cause) const;

    // A failure's cause (a source text) shown on its own, as the whole
    // message. Cause rows are written as they read after a colon, where
    // withCause puts them (« accès refusé », "unerwarteter Systemfehler");
    // on their own they begin with a capital, as every message does.
    std::string causeOnItsOwn(std::string_view cause) const;

    // Replaces each "{N}" whose N names an argument with that argument; other
    // placeholders stay as written, unnamed arguments are dropped. A count may
    // choose its words: "{N, plural, one {# widget} other {# widgets}}" takes
    // the branch of argument N's plural category in `language` (an exact "=N"
    // first, "other" when the category has no branch) with "#" standing for
    // the argument. A name that begins with an article is joined to the word
    // before it as `language` does (text/name-composition.h).
    //
    // Only the template is read as template text: an argument, whatever it
    // holds, is inserted as it is, and the filled text never grows beyond
    // `maxComposedTextSize` bytes (it then ends with "…").
    static std::string fill(std::string_view templateText, const std::vector<std::string>& arguments,
        UILanguage language = UILanguage::en);
    // The same with each argument twice: `values` as the code gave them, by
    // which a count chooses its branch, and `shown`, the same values as the
    // language shows them, which are inserted. A count shown as a word ("un")
    // still takes the branch of its number.
    static std::string fill(std::string_view templateText, const std::vector<std::string>& values,
        const std::vector<std::string>& shown, UILanguage language);
    static constexpr std::size_t maxComposedTextSize = 16 * 1024;

    // The failed lookups so far: a source text no table has, or a language code,
    // ":" and the source text of a row that lacks that language. Safe from any
    // thread; only grows.
    static std::set<std::string> missingKeys();

    // The built-in tables, each built once on first use.
    static const TextTable& uiTable();
    static const TextTable& templateTable();
    static const TextTable& contentTable();

    // Composed interface texts. Slot indices are 0-based; slot lists show them
    // as two-digit 1-based numbers ("01"). Names are source texts and are
    // localised; application names are shown as given.
    std::string slotNumbers(const std::vector<int>& slots) const;
    std::string byteCount(std::int64_t bytes) const;
    std::string chooseLayout(int rows, int columns) const;
    std::string customLayout(int rows, int columns) const;
    std::string placementDiagram(int rows, int columns) const;
    std::string equalSizeGrid(int rows, int columns) const;
    std::string irregularHint(int rows, int columns) const;
    std::string layoutMismatchHint(int expectedRows, int expectedColumns, int actualRows, int actualColumns) const;
    std::string choosePerformer(std::string_view name) const;
    std::string useScene(std::string_view name) const;
    std::string changeSlot(int slot, std::string_view name) const;
    std::string fillSlot(int slot) const;
    std::string clearAnimationsMenuItem(std::string_view name) const;
    std::string clearAnimationsTitle(std::string_view name) const;
    std::string clearAnimationsMessage(std::string_view name) const;
    std::string performerCount(int count) const;
    std::string downloadedCount(int count) const;
    std::string downloadedOfTotal(int downloaded, int total) const;
    std::string slotsStillEmpty(int count) const;
    std::string placeLittleWorlds(int count) const;
    std::string addWidgets(int count) const;
    std::string removeExtraWidgets(int extra, int keeping) const;
    std::string findAppInList(std::string_view appName) const;
    std::string appNotInList(std::string_view appName) const;
    std::string dragAppIntoList(std::string_view appName) const;
    std::string addNumberedWidgets(int count) const;
    std::string revealWidgets(int count) const;
    std::string widgetsMissing(int count) const;
    std::string widgetsUpdating(int count) const;
    std::string extraWidgetsHint(int expected, int actual) const;
    std::string fewerWidgetsHint(int expected, int actual) const;
    std::string missingWidgetsHint(const std::vector<int>& slots) const;
    std::string duplicateNumbersHint(const std::vector<int>& slots) const;
    std::string notReadHint(const std::vector<int>& slots) const;
    std::string contentHint(const std::vector<int>& slots) const;
    std::string unnumberedHint(int count) const;
    std::string displaysHint(int count) const;
    std::string recognitionHint(std::string_view code) const;
    // Why an update cannot be installed into the install folder `folder`: it
    // holds entries that are not the app's, of which `entries` are the first
    // few (paths relative to it; `more` when it holds others too). The person
    // is asked to move them out; nothing was removed. The folder and the
    // entries are shown as shownFileName shows them, at most
    // `maxShownForeignEntries` entries.
    std::string updateBlockedByForeignEntries(
        std::string_view folder, const std::vector<std::string>& entries, bool more) const;
    static constexpr std::size_t maxShownForeignEntries = 3;
};

} // namespace pellowmar
