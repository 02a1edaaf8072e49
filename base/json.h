#pragma once
// The JSON record rules shared by every stored or exchanged record:
// - a listed member is required unless it is optional; a missing required member
//   or a member of the wrong type fails the whole read;
// - members a record does not list are ignored;
// - optional members are left out when written;
// - integers accept only integral numbers;
// - dates are seconds since 2001-01-01 00:00:00 UTC, UUIDs upper-case strings,
//   bytes Base64.
// Records are written with ordered_json so that members appear in the order the
// record declares them.

#include "base/json-fwd.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pellowmar {

// A JSON text or record that does not follow the rules above. `path` names the
// member where the read failed ("scenes[3].file"), empty for the whole text.
class JsonError : public std::runtime_error {
public:
    JsonError(std::string path, const std::string& reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }
    JsonError prefixed(std::string_view outer) const;

private:
    std::string path_;
    std::string reason_;
};

// The shape every JSON text read from outside is held to, whatever its size
// limit. Arrays and objects lie at most this deep inside one another; the
// demo content's files nest seven levels at most.
inline constexpr std::size_t maxJsonNesting = 128;
// A parse takes at most this many times the text's bytes on the heap, and
// `jsonParseBytesAlways` more for a small text: the value it builds and all
// it holds while it reads, the sizes of the text's arrays and objects, the
// JSON library's own record of the characters it read since its last string
// or number (a run of brackets, commas, blanks and literals, kept twice over
// while the record grows), and the text once more where it holds a long
// string. The demo content's files take three to eight times their text (a
// sprite folder's manifest, the densest, eight), and records of the
// smallest values any kind of file may hold (frames of one-digit
// coordinates, props of four) up to ten: this leaves a fifth above them. A
// text of nothing but one-digit numbers takes eight; of pairs of one-digit
// numbers, empty arrays or empty objects, sixteen or more, beyond it.
inline constexpr std::size_t maxJsonParseBytesPerTextByte = 12;
inline constexpr std::size_t jsonParseBytesAlways = std::size_t(1) << 20;

// A JSON text beyond the shape above: damaged, as a malformed one.
class JsonLimitError : public JsonError {
public:
    explicit JsonLimitError(const std::string& reason)
        : JsonError({}, reason)
    {
    }
};

// Parses a JSON text; malformed text throws JsonError, a text beyond the
// shape above JsonLimitError, before its value is built. Inside a cancelled
// job (base/work-cancellation.h) the parse stops early with CancelledError.
Json parseJson(std::string_view text);

// Drops `value`, leaving it null, holding nothing beside it meanwhile. The
// JSON library drops an array or object by moving every element into a
// list of its own first, which grows by doubling: for a downloaded text of
// small values, two to three times its value again.
void dropJson(Json& value) noexcept;

// The value of a JSON text read from outside (parseJson), dropped by
// dropJson as it goes: a reader takes its record from it and lets it go.
class ParsedJson {
public:
    explicit ParsedJson(std::string_view text)
        : value_(parseJson(text))
    {
    }
    ~ParsedJson() { dropJson(value_); }
    ParsedJson(const ParsedJson&) = delete;
    ParsedJson& operator=(const ParsedJson&) = delete;

    const Json& operator*() const { return value_; }
    const Json* operator->() const { return &value_; }

private:
    Json value_;
};

// Whether `text` is within the shape above, judged without building its
// value: JsonLimitError when it is not. A malformed text is not judged here
// (whoever reads it refuses it for that). Throws CancelledError as parseJson.
void checkJsonLimits(std::string_view text);

struct JsonStyle {
    bool pretty = false;     // two-space indentation
    bool sortedKeys = false; // members ordered by key at every level
};
std::string dumpJson(const Json& value, JsonStyle style = {});

// How a type maps to JSON (JsonCoding<T>). Records provide
// `static T fromJson(const Json&)` and `Json toJson() const`; other types
// specialise JsonCoding.
template <class T>
concept JsonRecord = requires(const T& value, const Json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
    { value.toJson() } -> std::convertible_to<Json>;
};

template <JsonRecord T>
struct JsonCoding<T> {
    static T read(const Json& json) { return T::fromJson(json); }
    static Json write(const T& value) { return value.toJson(); }
};

template <>
struct JsonCoding<bool> {
    static bool read(const Json& json);
    static Json write(bool value) { return value; }
};

template <>
struct JsonCoding<std::string> {
    static std::string read(const Json& json);
    static Json write(const std::string& value) { return value; }
};

template <>
struct JsonCoding<double> {
    static double read(const Json& json);
    static Json write(double value) { return value; }
};

namespace detail {
// Reads an integral number (an integer literal, or a number literal whose value is
// integral) that fits the range; anything else throws.
std::int64_t readIntegral(const Json& json, std::int64_t min, std::int64_t max);
}

template <std::integral T>
    requires(!std::same_as<T, bool>)
struct JsonCoding<T> {
    static T read(const Json& json)
    {
        return static_cast<T>(detail::readIntegral(json, std::numeric_limits<T>::min(),
            static_cast<std::int64_t>(std::min<std::uint64_t>(std::numeric_limits<T>::max(),
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))));
    }
    static Json write(T value) { return value; }
};

template <>
struct JsonCoding<Date> {
    static Date read(const Json& json) { return Date::fromReferenceSeconds(JsonCoding<double>::read(json)); }
    static Json write(const Date& value) { return value.referenceSeconds(); }
};

template <>
struct JsonCoding<Uuid> {
    static Uuid read(const Json& json);
    static Json write(const Uuid& value) { return value.toString(); }
};

template <>
struct JsonCoding<Bytes> {
    static Bytes read(const Json& json);
    static Json write(const Bytes& value) { return base64Encode(value); }
};

template <class T>
struct JsonCoding<std::vector<T>> {
    static std::vector<T> read(const Json& json)
    {
        if (!json.is_array())
            throw JsonError({}, "expected an array");
        std::vector<T> result;
        result.reserve(json.size());
        for (std::size_t i = 0; i < json.size(); ++i) {
            try {
                result.push_back(JsonCoding<T>::read(json[i]));
            } catch (const JsonError& error) {
                throw error.prefixed("[" + std::to_string(i) + "]");
            }
        }
        return result;
    }
    static Json write(const std::vector<T>& values)
    {
        Json array = Json::array();
        for (const T& value : values)
            array.push_back(JsonCoding<T>::write(value));
        return array;
    }
};

template <class T>
struct JsonCoding<std::map<std::string, T>> {
    static std::map<std::string, T> read(const Json& json)
    {
        if (!json.is_object())
            throw JsonError({}, "expected an object");
        std::map<std::string, T> result;
        for (auto it = json.begin(); it != json.end(); ++it) {
            try {
                result.insert_or_assign(it.key(), JsonCoding<T>::read(it.value()));
            } catch (const JsonError& error) {
                throw error.prefixed(it.key());
            }
        }
        return result;
    }
    static Json write(const std::map<std::string, T>& values)
    {
        Json object = Json::object();
        for (const auto& [key, value] : values)
            object[key] = JsonCoding<T>::write(value);
        return object;
    }
};

template <class T>
T fromJson(const Json& json)
{
    return JsonCoding<T>::read(json);
}

template <class T>
Json toJson(const T& value)
{
    return JsonCoding<T>::write(value);
}

// Reads the members of one JSON object. Construction fails when the value is not
// an object.
class JsonReader {
public:
    explicit JsonReader(const Json& object);

    bool has(std::string_view key) const;

    template <class T>
    T required(std::string_view key) const
    {
        const Json* member = find(key);
        if (!member)
            throw JsonError(std::string(key), "missing required member");
        return decode<T>(key, *member);
    }

    // Absent or null is "no value"; a present value of the wrong type fails.
    template <class T>
    std::optional<T> optional(std::string_view key) const
    {
        const Json* member = find(key);
        if (!member || member->is_null())
            return std::nullopt;
        return decode<T>(key, *member);
    }

    template <class T>
    T optional(std::string_view key, T fallback) const
    {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    const Json* find(std::string_view key) const;

private:
    template <class T>
    static T decode(std::string_view key, const Json& member)
    {
        try {
            return JsonCoding<T>::read(member);
        } catch (const JsonError& error) {
            throw error.prefixed(key);
        }
    }

    const Json& object_;
};

// Builds one JSON object with members in the order they are set.
class JsonWriter {
public:
    template <class T>
    JsonWriter& set(std::string_view key, const T& value)
    {
        object_[std::string(key)] = JsonCoding<T>::write(value);
        return *this;
    }

    // Leaves the member out when there is no value.
    template <class T>
    JsonWriter& set(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    JsonWriter& setJson(std::string_view key, Json value)
    {
        object_[std::string(key)] = std::move(value);
        return *this;
    }

    Json take() { return std::move(object_); }

private:
    Json object_ = Json::object();
};

} // namespace pellowmar
