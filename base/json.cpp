#include "base/json.h"

#include "base/work-cancellation.h"

namespace pellowmar {

namespace {

// Builds the value as the library's own parse does, asking every few thousand
// parts whether the work was cancelled: a downloaded index file may hold tens
// of megabytes, and a parse nobody waits for any more stops there.
class CancellableBuilder {
public:
    explicit CancellableBuilder(Json& result)
        : builder_(result)
    {
    }

    bool cancelled() const { return cancelled_; }

    bool null() { return goOn() && builder_.null(); }
    bool boolean(bool value) { return goOn() && builder_.boolean(value); }
    bool number_integer(Json::number_integer_t value) { return goOn() && builder_.number_integer(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return goOn() && builder_.number_unsigned(value); }
    bool number_float(Json::number_float_t value, const Json::string_t& text)
    {
        return goOn() && builder_.number_float(value, text);
    }
    bool string(Json::string_t& value) { return goOn() && builder_.string(value); }
    bool binary(Json::binary_t& value) { return goOn() && builder_.binary(value); }
    bool start_object(std::size_t size) { return goOn() && builder_.start_object(size); }
    bool key(Json::string_t& value) { return goOn() && builder_.key(value); }
    bool end_object() { return goOn() && builder_.end_object(); }
    bool start_array(std::size_t size) { return goOn() && builder_.start_array(size); }
    bool end_array() { return goOn() && builder_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return builder_.parse_error(position, token, error);
    }

private:
    bool goOn()
    {
        // One look at the thread's cancellation per 4096 parts costs nothing
        // beside the parse.
        if ((++parts_ & 4095) == 0 && workCancelled())
            cancelled_ = true;
        return !cancelled_;
    }

    nlohmann::detail::json_sax_dom_parser<Json> builder_;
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
    Json result;
    CancellableBuilder builder(result);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError({}, std::string("malformed JSON: ") + error.what());
    }
    if (builder.cancelled())
        throw CancelledError();
    return result;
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
