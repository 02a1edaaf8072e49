#include "base/json.h"

#include "base/json-long-strings.h"
#include "base/json-shape.h"
#include "base/json-value-builder.h"
#include "base/work-cancellation.h"

#include <optional>
#include <vector>

namespace pellowmar {

namespace {

// Hands a parse's events to the builder of its value, within the nesting
// limit, and asks every few thousand events whether the work was cancelled:
// a downloaded index file may hold tens of megabytes, and a parse nobody
// waits for any more stops there.
class BuildingEvents {
public:
    explicit BuildingEvents(detail::JsonValueBuilder& builder)
        : builder_(builder)
    {
    }

    bool cancelled() const { return walk_.cancelled(); }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t value) { return scalar(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(value); }
    bool string(Json::string_t& value)
    {
        builder_.string(value);
        return walk_.goOn();
    }
    bool binary(Json::binary_t& value) { return scalar(Json::binary(std::move(value))); }
    bool key(Json::string_t& value)
    {
        builder_.key(value);
        return walk_.goOn();
    }
    bool start_object(std::size_t)
    {
        walk_.open();
        builder_.startObject();
        return walk_.goOn();
    }
    bool end_object()
    {
        walk_.close();
        builder_.endObject();
        return walk_.goOn();
    }
    bool start_array(std::size_t)
    {
        walk_.open();
        builder_.startArray();
        return walk_.goOn();
    }
    bool end_array()
    {
        walk_.close();
        builder_.endArray();
        return walk_.goOn();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    bool scalar(Json value)
    {
        builder_.scalar(std::move(value));
        return walk_.goOn();
    }

    detail::JsonValueBuilder& builder_;
    detail::JsonWalk walk_;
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

// The value of `text` (long strings read apart in `longStrings`, may be
// null) for a text of `bytes` bytes: measured first, so that a text beyond
// the limits costs no more than its measuring, then built with each array and
// object at its exact size.
Json parsed(std::string_view text, detail::LongStrings* longStrings, std::size_t bytes)
{
    const std::size_t budget = detail::jsonParseBudget(bytes);
    try {
        detail::JsonShape shape = detail::measureJson(text, longStrings, budget);
        Json result;
        detail::JsonValueBuilder builder(result, budget - shape.readingBytes, &shape.sizes, longStrings);
        BuildingEvents events(builder);
        Json::sax_parse(text.begin(), text.end(), &events);
        if (events.cancelled())
            throw CancelledError();
        return result;
    } catch (const nlohmann::json::exception& error) {
        throw JsonError({}, std::string("malformed JSON: ") + error.what());
    }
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
            return parsed(longStrings->text(), &*longStrings, text.size());
        } catch (const JsonLimitError&) {
            throw;
        } catch (const JsonError&) {
            // Malformed: the error is told as the text itself shows it, at
            // its own place, once the text read apart is given back.
        }
        longStrings.reset();
    }
    return parsed(text, nullptr, text.size());
}

void dropJson(Json& value) noexcept
{
    // Each array and object is emptied from its last element back, going
    // down into each element that holds more before it goes: what is held
    // meanwhile is the path down, one step for each level of nesting.
    std::vector<Json*> path;
    path.reserve(maxJsonNesting + 1);
    path.push_back(&value);
    while (!path.empty()) {
        Json& at = *path.back();
        Json* last = nullptr;
        if (at.is_array() && !at.empty())
            last = &at.get_ref<Json::array_t&>().back();
        else if (at.is_object() && !at.empty())
            last = &static_cast<Json::object_t::Container&>(at.get_ref<Json::object_t&>()).back().second;
        if (!last) {
            path.pop_back();
            continue;
        }
        if (last->is_structured() && !last->empty()) {
            path.push_back(last);
        } else if (at.is_array()) {
            at.get_ref<Json::array_t&>().pop_back();
        } else {
            static_cast<Json::object_t::Container&>(at.get_ref<Json::object_t&>()).pop_back();
        }
    }
    value = nullptr;
}

void checkJsonLimits(std::string_view text)
{
    const std::optional<detail::LongStrings> longStrings = detail::LongStrings::takeOut(text);
    const std::string_view measured = longStrings ? std::string_view(longStrings->text()) : text;
    try {
        detail::measureJson(measured, longStrings ? &*longStrings : nullptr, detail::jsonParseBudget(text.size()));
    } catch (const nlohmann::json::exception&) {
        // Malformed, which its readers refuse on their own.
    }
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
