/*
 * Stores translated texts by source text and reads one language's JSON file into ordered pairs. A
 * TextEntry holds one optional text per language, and TextTable maps each source text to its entry
 * through a transparent hash, so a lookup by string_view builds no string. parseTextTableFile
 * drives nlohmann's SAX parser through FlatObjectReader, which takes only string values directly
 * inside one top-level object and throws JsonError on anything else.
 */
#include "text/text-table.h"

#include "base/json.h"

#include <unordered_set>

namespace pellowmar {

const std::string* TextEntry::text(UILanguage language) const
{
    // The slot index is the enumeration value; the returned pointer points into this entry and is
    // null when that language was never set.
    const auto& slot = texts_[UILanguage::Value(language)];
    return slot ? &*slot : nullptr;
}

void TextEntry::set(UILanguage language, std::string text)
{
    texts_[UILanguage::Value(language)] = std::move(text);
}

const TextEntry* TextTable::find(std::string_view source) const
{
    const auto found = rows_.find(source);
    return found == rows_.end() ? nullptr : &found->second;
}

void TextTable::set(std::string_view source, UILanguage language, std::string text)
{
    // A std::string key is built only for a new row; an existing row keeps its other languages and
    // only this language's text is overwritten.
    auto found = rows_.find(source);
    if (found == rows_.end())
        found = rows_.emplace(std::string(source), TextEntry{}).first;
    found->second.set(language, std::move(text));
}

void TextTable::replace(std::string source, TextEntry entry)
{
    // Unlike set, this discards every language the previous row held.
    rows_.insert_or_assign(std::move(source), std::move(entry));
}

namespace {

// Reads a flat object of strings with the SAX interface, which, unlike building a
// Json value, sees every key even when it repeats.
class FlatObjectReader : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<std::pair<std::string, std::string>> rows;

    bool null() override { return refuse("a value that is not a string"); }
    bool boolean(bool) override { return refuse("a value that is not a string"); }
    bool number_integer(number_integer_t) override { return refuse("a value that is not a string"); }
    bool number_unsigned(number_unsigned_t) override { return refuse("a value that is not a string"); }
    bool number_float(number_float_t, const string_t&) override { return refuse("a value that is not a string"); }
    bool binary(binary_t&) override { return refuse("a value that is not a string"); }
    bool string(string_t& value) override
    {
        // A string is accepted only as the value of a key just read; the value consumes the key,
        // so the next string needs a key of its own.
        if (depth_ != 1 || !pendingKey_)
            return refuse("a value that is not in the top-level object");
        rows.emplace_back(std::move(*pendingKey_), std::move(value));
        pendingKey_.reset();
        return true;
    }
    bool start_object(std::size_t) override
    {
        if (depth_ != 0)
            return refuse("a nested object");
        ++depth_;
        sawObject_ = true;
        return true;
    }
    bool key(string_t& value) override
    {
        // Every key seen is remembered, so a duplicate is refused at the key, before its value is
        // read.
        if (!seen_.insert(value).second)
            return refuse("the source text \"" + value + "\" twice");
        pendingKey_ = value;
        return true;
    }
    bool end_object() override
    {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override { return refuse("an array"); }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override
    {
        throw JsonError("", "malformed text table at byte " + std::to_string(position) + ": " + error.what());
    }

    void finish() const
    {
        if (!sawObject_)
            throw JsonError("", "a text table must be one JSON object");
    }

private:
    // Never returns: it throws, naming the pending source text, or an empty one when no key is
    // pending.
    bool refuse(const std::string& what)
    {
        throw JsonError(pendingKey_ ? *pendingKey_ : std::string(), "a text table holds " + what);
    }

    int depth_ = 0;
    bool sawObject_ = false;
    std::optional<std::string> pendingKey_;
    std::unordered_set<std::string> seen_;
};

} // namespace

std::vector<std::pair<std::string, std::string>> parseTextTableFile(std::string_view json)
{
    FlatObjectReader reader;
    // Callbacks run in document order, so rows keep file order; a JsonError thrown by any callback
    // leaves before finish runs.
    nlohmann::json::sax_parse(json.begin(), json.end(), &reader);
    reader.finish();
    return std::move(reader.rows);
}

} // namespace pellowmar
