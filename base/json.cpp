#include "base/json.h"

#include "base/json-long-strings.h"
#include "base/work-cancellation.h"

#include <optional>
#include <unordered_map>
#include <vector>

namespace pellowmar {

namespace {

// Builds the value as the library's own parse does, with these differences:
// a long string read apart (json-long-strings.h) is put back where its
// stand-in arrives, moved rather than copied; an object's members are
// gathered first and moved into it at its end, so that a long member is never
// copied as the object grows (the library's objects keep their keys const,
// and copy every member when they grow) and a key is found in a table, not by
// walking the members, however many there are; and every few thousand parts
// it asks whether the work was cancelled: a downloaded index file may hold
// tens of megabytes, and a parse nobody waits for any more stops there.
class CancellableBuilder {
public:
    CancellableBuilder(Json& result, detail::LongStrings* longStrings)
        : result_(result)
        , longStrings_(longStrings)
    {
    }

    bool cancelled() const { return cancelled_; }

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value)
    {
        if (longStrings_)
            longStrings_->putBack(value);
        return add(std::move(value));
    }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t)
    {
        if (!add(Json::value_t::object))
            return false;
        open_.push_back({last_, true, {}, {}, 0});
        return true;
    }
    bool key(Json::string_t& value)
    {
        if (longStrings_)
            longStrings_->putBack(value);
        Open& object = open_.back();
        // A key given twice keeps its first place and its last value, as in
        // the library's parse.
        if (const std::optional<std::size_t> known = object.find(value)) {
            object.member = *known;
        } else {
            object.members.emplace_back(std::move(value), Json());
            object.member = object.members.size() - 1;
            object.index(object.member);
        }
        return goOn();
    }
    bool end_object()
    {
        Open object = std::move(open_.back());
        open_.pop_back();
        Json::object_t& members = object.place->get_ref<Json::object_t&>();
        members.reserve(object.members.size());
        for (auto& [key, value] : object.members)
            static_cast<Json::object_t::Container&>(members).emplace_back(std::move(key), std::move(value));
        return goOn();
    }
    bool start_array(std::size_t)
    {
        if (!add(Json::value_t::array))
            return false;
        open_.push_back({last_, false, {}, {}, 0});
        return true;
    }
    bool end_array()
    {
        open_.pop_back();
        return goOn();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    // An array or object the parse is inside of.
    struct Open {
        // The value in the tree: an array gets its elements at once, an
        // object its members at its end.
        Json* place;
        bool object;
        // An object's members so far, their keys free to move.
        std::vector<std::pair<std::string, Json>> members;
        // The members by key, once there are many of them.
        std::unordered_map<std::string, std::size_t> byKey;
        // The member whose key came last.
        std::size_t member;

        static constexpr std::size_t walked = 16;

        std::optional<std::size_t> find(const std::string& key) const
        {
            if (members.size() > walked) {
                const auto found = byKey.find(key);
                return found == byKey.end() ? std::nullopt : std::optional(found->second);
            }
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == key)
                    return i;
            }
            return std::nullopt;
        }

        void index(std::size_t added)
        {
            if (members.size() <= walked)
                return;
            if (byKey.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    byKey.emplace(members[i].first, i);
            } else {
                byKey.emplace(members[added].first, added);
            }
        }
    };

    // Puts a value where the text is: the whole value, the next element of
    // the open array, or the member whose key came last.
    template <class Value>
    bool add(Value&& value)
    {
        if (open_.empty()) {
            result_ = Json(std::forward<Value>(value));
            last_ = &result_;
        } else if (Open& open = open_.back(); !open.object) {
            open.place->push_back(Json(std::forward<Value>(value)));
            last_ = &open.place->back();
        } else {
            Json& member = open.members[open.member].second;
            member = Json(std::forward<Value>(value));
            last_ = &member;
        }
        return goOn();
    }

    bool goOn()
    {
        // One look at the thread's cancellation per 4096 parts costs nothing
        // beside the parse.
        if ((++parts_ & 4095) == 0 && workCancelled())
            cancelled_ = true;
        return !cancelled_;
    }

    Json& result_;
    detail::LongStrings* longStrings_;
    // The arrays and objects open where the parse is, innermost last.
    std::vector<Open> open_;
    Json* last_ = nullptr;
    std::size_t parts_ = 0;
    bool cancelled_ = false;
};

std::string joinPath(std::string_view outer, const std::string& inner)
{
    if (inner.empty())
        return std::string(outer);
    if (inner.front() == '[')
        return std::string(outer) + inner;
    return std::string(outer) + "." + inner;
}

std::string describe(const std::string& path, const std::string& reason)
{
    return path.empty() ? reason : path + ": " + reason;
}

Json parsed(std::string_view text, detail::LongStrings* longStrings)
{
    Json result;
    CancellableBuilder builder(result, longStrings);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError({}, std::string("malformed JSON: ") + error.what());
    }
    if (builder.cancelled())
        throw CancelledError();
    return result;
}
} // namespace

JsonError::JsonError(std::string path, const std::string& reason)
    : std::runtime_error(describe(path, reason))
    , path_(std::move(path))
    , reason_(reason)
{
}

JsonError JsonError::prefixed(std::string_view outer) const
{
    return JsonError(joinPath(outer, path_), reason_);
}

Json parseJson(std::string_view text)
{
    std::optional<detail::LongStrings> longStrings = detail::LongStrings::takeOut(text);
    if (longStrings) {
        try {
            return parsed(longStrings->text(), &*longStrings);
        } catch (const JsonError&) {
            // Malformed: the error is told as the text itself shows it, at
            // its own place.
        }
    }
    return parsed(text, nullptr);
}

std::string dumpJson(const Json& value, JsonStyle style)
{
    const int indent = style.pretty ? 2 : -1;
    if (!style.sortedKeys)
        return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
    // nlohmann::json keeps its objects in a std::map, which sorts every level.
    const nlohmann::json sorted = nlohmann::json::parse(value.dump());
    return sorted.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool JsonCoding<bool>::read(const Json& json)
{
    if (!json.is_boolean())
        throw JsonError({}, "expected a Boolean");
    return json.get<bool>();
}

std::string JsonCoding<std::string>::read(const Json& json)
{
    if (!json.is_string())
        throw JsonError({}, "expected a string");
    return json.get<std::string>();
}

double JsonCoding<double>::read(const Json& json)
{
    if (!json.is_number())
        throw JsonError({}, "expected a number");
    return json.get<double>();
}

std::int64_t detail::readIntegral(const Json& json, std::int64_t min, std::int64_t max)
{
    if (json.is_number_integer()) {
        if (json.is_number_unsigned()) {
            const auto value = json.get<std::uint64_t>();
            if (value > static_cast<std::uint64_t>(max))
                throw JsonError({}, "integer out of range");
            return static_cast<std::int64_t>(value);
        }
        const auto value = json.get<std::int64_t>();
        if (value < min || value > max)
            throw JsonError({}, "integer out of range");
        return value;
    }
    if (json.is_number_float()) {
        const double value = json.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value)
            throw JsonError({}, "expected an integral number");
        // 2^63 is the first double past the int64 range.
        if (value < static_cast<double>(min) || value >= 9223372036854775808.0
            || static_cast<std::int64_t>(value) > max)
            throw JsonError({}, "integer out of range");
        return static_cast<std::int64_t>(value);
    }
    throw JsonError({}, "expected an integer");
}

Uuid JsonCoding<Uuid>::read(const Json& json)
{
    auto uuid = Uuid::parse(JsonCoding<std::string>::read(json));
    if (!uuid)
        throw JsonError({}, "expected a UUID");
    return *uuid;
}

Bytes JsonCoding<Bytes>::read(const Json& json)
{
    auto bytes = base64Decode(JsonCoding<std::string>::read(json));
    if (!bytes)
        throw JsonError({}, "expected Base64 data");
    return *bytes;
}

JsonReader::JsonReader(const Json& object)
    : object_(object)
{
    if (!object.is_object())
        throw JsonError({}, "expected an object");
}

const Json* JsonReader::find(std::string_view key) const
{
    auto it = object_.find(std::string(key));
    return it == object_.end() ? nullptr : &*it;
}

bool JsonReader::has(std::string_view key) const
{
    return find(key) != nullptr;
}

} // namespace pellowmar
