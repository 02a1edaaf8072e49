#include "text/copy.h"

#include "text/builtin-text-tables.h"
#include "text/content-copy.h"
#include "text/text-table.h"

#include <memory>
#include <mutex>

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

std::string Copy::localized(const Template& source, std::string_view ja, std::string_view en) const
{
    switch (language) {
    case UILanguage::ja:
        return std::string(ja);
    case UILanguage::en:
        return std::string(en);
    case UILanguage::zh:
        return fill(source.templateText(), source.arguments());
    default:
        break;
    }
    const Lookup lookup(tables);
    const TextEntry* entry = lookup.templateEntry(source.templateText());
    const std::string* translated = entry ? entry->text(language) : nullptr;
    if (!translated) {
        recordMissing(languageKey(language, source.templateText()));
        return std::string(en);
    }
    std::vector<std::string> arguments;
    arguments.reserve(source.arguments().size());
    for (const auto& argument : source.arguments()) {
        const TextEntry* argumentEntry = lookup.sourceEntry(argument);
        const std::string* localisedArgument = argumentEntry ? argumentEntry->text(language) : nullptr;
        arguments.push_back(localisedArgument ? *localisedArgument : argument);
    }
    return fill(*translated, arguments, language);
}

std::set<std::string> Copy::missingKeys()
{
    auto& record = missingKeyRecord();
    std::lock_guard guard(record.lock);
    return record.keys;
}

} // namespace pellowmar
