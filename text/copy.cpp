#include "text/copy.h"

#include "text/builtin-text-tables.h"
#include "text/content-copy.h"
#include "text/text-table.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <optional>

namespace pellowmar {

namespace {

struct MissingKeys {
    std::mutex lock;
    std::set<std::string> keys;
};

MissingKeys& missingKeyRecord()
{
    static MissingKeys record;
    return record;
}

void recordMissing(std::string key)
{
    auto& record = missingKeyRecord();
    std::lock_guard guard(record.lock);
    record.keys.insert(std::move(key));
}

std::string languageKey(UILanguage language, std::string_view source)
{
    std::string key(language.rawValue());
    key += ':';
    key += source;
    return key;
}

// The tables of one lookup. The content table is the installed directory's merged
// table when there is one, else the built-in one; the shared reference keeps it
// alive for the lookup even if another thread installs a new one meanwhile.
class Lookup {
public:
    explicit Lookup(const TextTables* tables)
        : interface_(tables && tables->interface ? *tables->interface : Copy::uiTable())
        , templates_(tables && tables->templates ? *tables->templates : Copy::templateTable())
    {
        if (tables && tables->content) {
            content_ = tables->content;
        } else {
            installed_ = installedContentCopy();
            content_ = installed_ ? installed_.get() : &Copy::contentTable();
        }
    }

    // The content table's row, else the interface table's row; a row found in the
    // content table is final even when it lacks the language.
    const TextEntry* sourceEntry(std::string_view source) const
    {
        if (const TextEntry* entry = content_->find(source))
            return entry;
        return interface_.find(source);
    }

    // The template table's row, else the interface table's; never the content table.
    const TextEntry* templateEntry(std::string_view templateText) const
    {
        if (const TextEntry* entry = templates_.find(templateText))
            return entry;
        return interface_.find(templateText);
    }

private:
    const TextTable& interface_;
    const TextTable& templates_;
    std::shared_ptr<const TextTable> installed_;
    const TextTable* content_ = nullptr;
};

} // namespace

Copy::Template& Copy::Template::text(std::string_view literal)
{
    text_ += literal;
    return *this;
}

Copy::Template& Copy::Template::value(std::string_view argument)
{
    text_ += '{';
    text_ += std::to_string(arguments_.size());
    text_ += '}';
    arguments_.emplace_back(argument);
    return *this;
}

const TextTable& Copy::uiTable()
{
    return builtinTextTable(BuiltinTextTable::interface);
}

const TextTable& Copy::templateTable()
{
    return builtinTextTable(BuiltinTextTable::templates);
}

const TextTable& Copy::contentTable()
{
    return builtinTextTable(BuiltinTextTable::content);
}

std::string Copy::text(std::string_view source, UILanguage language)
{
    return Copy{language}.text(source);
}

std::string Copy::text(std::string_view source) const
{
    if (language == UILanguage::zh)
        return std::string(source);
    const Lookup lookup(tables);
    const TextEntry* entry = lookup.sourceEntry(source);
    if (!entry) {
        recordMissing(std::string(source));
        return std::string(source);
    }
    if (const std::string* translated = entry->text(language))
        return *translated;
    recordMissing(languageKey(language, source));
    if (const std::string* english = entry->text(UILanguage::en))
        return *english;
    return std::string(source);
}

namespace {

// The arguments of `source` as `language` shows them: an argument that is a
// source text with a text in the language takes that text, any other stays as
// it is. Nothing is recorded and nothing falls back to English.
std::vector<std::string> shownArguments(const Lookup& lookup, const Copy::Template& source, UILanguage language)
{
    std::vector<std::string> shown;
    shown.reserve(source.arguments().size());
    for (const auto& argument : source.arguments()) {
        const TextEntry* entry = lookup.sourceEntry(argument);
        const std::string* localised = entry ? entry->text(language) : nullptr;
        shown.push_back(localised ? *localised : argument);
    }
    return shown;
}

enum class Arguments { localised, asGiven };

// The template row's text in `language` filled with the arguments, as that
// language shows them or as they were given, or nothing when the row or its
// language is missing.
std::optional<std::string> filledRow(
    const Lookup& lookup, const Copy::Template& source, UILanguage language, Arguments arguments = Arguments::localised)
{
    const TextEntry* entry = lookup.templateEntry(source.templateText());
    const std::string* translated = entry ? entry->text(language) : nullptr;
    if (!translated)
        return std::nullopt;
    if (arguments == Arguments::asGiven)
        return Copy::fill(*translated, source.arguments(), language);
    return Copy::fill(*translated, source.arguments(), shownArguments(lookup, source, language), language);
}

// `localized` and `localizedAsGiven`, which differ in how the arguments of a
// translated row are shown.
std::string composed(const Copy& copy, const Copy::Template& source, std::string_view ja, std::string_view en,
    Arguments arguments)
{
    switch (copy.language) {
    case UILanguage::ja:
        return std::string(ja);
    case UILanguage::en:
        return std::string(en);
    case UILanguage::zh:
        return Copy::fill(source.templateText(), source.arguments());
    default:
        break;
    }
    const Lookup lookup(copy.tables);
    if (std::optional<std::string> filled = filledRow(lookup, source, copy.language, arguments))
        return std::move(*filled);
    recordMissing(languageKey(copy.language, source.templateText()));
    return std::string(en);
}

} // namespace

std::string Copy::localized(const Template& source, std::string_view ja, std::string_view en) const
{
    return composed(*this, source, ja, en, Arguments::localised);
}

std::string Copy::localizedAsGiven(const Template& source, std::string_view ja, std::string_view en) const
{
    return composed(*this, source, ja, en, Arguments::asGiven);
}

std::string Copy::counted(const Template& source, std::string_view ja) const
{
    if (language == UILanguage::ja || language == UILanguage::zh)
        return localized(source, ja, {});
    std::optional<std::string> english = filledRow(Lookup(tables), source, UILanguage::en);
    if (!english) {
        recordMissing(languageKey(UILanguage::en, source.templateText()));
        english = fill(source.templateText(), source.arguments());
    }
    return localized(source, ja, *english);
}

namespace {

// The marks that end a sentence in the interface languages.
constexpr std::string_view sentenceStops[] {"。", "．", ".", "！", "!", "？", "?"};

bool endsSentence(std::string_view text)
{
    for (const std::string_view stop : sentenceStops) {
        if (text.ends_with(stop))
            return true;
    }
    return false;
}

} // namespace

std::string Copy::withCause(std::string_view message, std::string_view cause) const
{
    // The form follows the message as this language words it: a translation
    // may end a sentence where the source does not, and a colon after a
    // finished sentence reads as broken in every language.
    const std::string shownMessage = text(message);
    const bool sentence = endsSentence(shownMessage);
    // The sentence form ends with its own full stop.
    if (sentence) {
        for (const std::string_view stop : {std::string_view("。"), std::string_view("."), std::string_view("．")}) {
            if (cause.ends_with(stop)) {
                cause.remove_suffix(stop.size());
                break;
            }
        }
    }
    Template source;
    if (sentence)
        source.value(shownMessage).text("原因：").value(cause).text("。");
    else
        source.value(shownMessage).text("：").value(cause);
    // Both values are shown as they are: the message is in the language
    // already, and the cause is no source text to look up.
    if (language == UILanguage::zh)
        return fill(source.templateText(), source.arguments());
    const Lookup lookup(tables);
    const TextEntry* entry = lookup.templateEntry(source.templateText());
    const std::string* row = entry ? entry->text(language) : nullptr;
    if (!row) {
        recordMissing(languageKey(language, source.templateText()));
        row = entry ? entry->text(UILanguage::en) : nullptr;
    }
    return fill(row ? std::string_view(*row) : std::string_view(source.templateText()), source.arguments(), language);
}

std::string Copy::causeOnItsOwn(std::string_view cause) const
{
    std::string shown = text(cause);
    if (shown.empty())
        return shown;
    int32_t end = 0;
    UChar32 first = 0;
    U8_NEXT(shown.data(), end, int32_t(shown.size()), first);
    if (first < 0)
        return shown;
    const UChar32 capital = u_totitle(first);
    if (capital == first)
        return shown;
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    U8_APPEND_UNSAFE(bytes, length, capital);
    return shown.replace(0, std::size_t(end), bytes, std::size_t(length));
}

std::set<std::string> Copy::missingKeys()
{
    auto& record = missingKeyRecord();
    std::lock_guard guard(record.lock);
    return record.keys;
}

} // namespace pellowmar
