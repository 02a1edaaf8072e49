#include "base/json-stream.h"

#include "base/json-long-strings.h"
#include "base/json-shape.h"
#include "base/json-value-builder.h"
#include "base/work-cancellation.h"

#include <optional>

namespace pellowmar {

namespace {

// The events of the text: the wanted member's elements go to a builder each,
// everything else is only walked.
class MemberEvents {
public:
    MemberEvents(std::string_view member, const std::function<void()>& restart,
        const std::function<void(const Json&)>& element, detail::LongStrings* longStrings, std::size_t budget)
        : member_(member)
        , restart_(restart)
        , element_(element)
        , builder_(value_, budget, nullptr, longStrings)
    {
    }

    ~MemberEvents() { dropJson(value_); }
    MemberEvents(const MemberEvents&) = delete;
    MemberEvents& operator=(const MemberEvents&) = delete;

    bool cancelled() const { return walk_.cancelled(); }

    // What reading the member as a record would have thrown.
    void finish() const
    {
        if (!topIsObject_)
            throw JsonError({}, "expected an object");
        if (!sawMember_)
            throw JsonError(std::string(member_), "missing required member");
        if (wrongType_)
            throw JsonError(std::string(member_), "expected an array");
        if (failure_)
            throw *failure_;
    }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t value) { return scalar(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return scalar(value); }
    bool binary(Json::binary_t& value) { return scalar(Json::binary(std::move(value))); }
    bool string(Json::string_t& value)
    {
        if (!builds(Kind::scalar))
            return walk_.goOn();
        builder_.string(value);
        return ended();
    }
    bool key(Json::string_t& value)
    {
        if (building_) {
            builder_.key(value);
        } else if (walk_.depth() == 1) {
            wanted_ = value == member_;
            if (wanted_)
                beginMember();
        }
        return walk_.goOn();
    }
    bool start_object(std::size_t)
    {
        const bool build = builds(Kind::object);
        walk_.open();
        if (build)
            builder_.startObject();
        return walk_.goOn();
    }
    bool end_object()
    {
        walk_.close();
        if (!building_)
            return walk_.goOn();
        builder_.endObject();
        return ended();
    }
    bool start_array(std::size_t)
    {
        const bool build = builds(Kind::array);
        walk_.open();
        if (build) {
            builder_.startArray();
        } else if (arrayOpens_) {
            arrayOpens_ = false;
            inArray_ = true;
        }
        return walk_.goOn();
    }
    bool end_array()
    {
        walk_.close();
        if (building_) {
            builder_.endArray();
            return ended();
        }
        if (walk_.depth() == 1)
            inArray_ = false;
        return walk_.goOn();
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

private:
    enum class Kind { scalar, object, array };

    // The member begins (again): what came of it before is dropped.
    void beginMember()
    {
        restart_();
        sawMember_ = true;
        wrongType_ = false;
        inArray_ = false;
        failure_.reset();
        index_ = 0;
    }

    // Called for each value, before it opens: whether it belongs to an
    // element being built, beginning one when the value is an element.
    bool builds(Kind kind)
    {
        if (building_)
            return true;
        switch (walk_.depth()) {
        case 0:
            topIsObject_ = kind == Kind::object;
            return false;
        case 1:
            if (wanted_) {
                wanted_ = false;
                if (kind == Kind::array)
                    arrayOpens_ = true;
                else
                    wrongType_ = true;
            }
            return false;
        case 2:
            // Past an element that failed no other is built.
            if (!inArray_ || failure_)
                return false;
            value_ = Json();
            builder_.restart();
            building_ = true;
            return true;
        default:
            return false;
        }
    }

    bool scalar(Json value)
    {
        if (!builds(Kind::scalar))
            return walk_.goOn();
        builder_.scalar(std::move(value));
        return ended();
    }

    // Hands over the element once it is whole.
    bool ended()
    {
        if (!builder_.complete())
            return walk_.goOn();
        building_ = false;
        try {
            element_(value_);
        } catch (const JsonError& error) {
            failure_ = error.prefixed("[" + std::to_string(index_) + "]").prefixed(member_);
        }
        ++index_;
        dropJson(value_);
        return walk_.goOn();
    }

    std::string_view member_;
    const std::function<void()>& restart_;
    const std::function<void(const Json&)>& element_;
    detail::JsonWalk walk_;

    bool topIsObject_ = false;
    // The last key of the top object is the member, whose value comes next.
    bool wanted_ = false;
    // The member's value opens as an array, or is inside it.
    bool arrayOpens_ = false;
    bool inArray_ = false;
    bool sawMember_ = false;
    bool wrongType_ = false;
    std::optional<JsonError> failure_;
    std::size_t index_ = 0;
    // The element being built, while `building_`.
    Json value_;
    detail::JsonValueBuilder builder_;
    bool building_ = false;
};

// Reads `text` (long strings read apart in `longStrings`, may be null) of a
// text of `bytes` bytes; a malformed text throws the JSON library's own
// exception.
void stream(std::string_view text, std::size_t bytes, std::string_view member, const std::function<void()>& restart,
    const std::function<void(const Json&)>& element, detail::LongStrings* longStrings)
{
    // Each element is built within what the parse may take beside what its
    // reading holds all along.
    const std::size_t budget = detail::jsonParseBudget(bytes);
    const std::size_t reading = detail::transientReadingBytes(detail::scanJsonText(text), longStrings, budget);
    MemberEvents events(member, restart, element, longStrings, budget - reading);
    Json::sax_parse(text.begin(), text.end(), &events);
    if (events.cancelled())
        throw CancelledError();
    events.finish();
}

} // namespace

void streamArrayMember(std::string_view text, std::string_view member, const std::function<void()>& restart,
    const std::function<void(const Json& element)>& element)
{
    try {
        std::optional<detail::LongStrings> longStrings = detail::LongStrings::takeOut(text);
        if (longStrings) {
            try {
                stream(longStrings->text(), text.size(), member, restart, element, &*longStrings);
                return;
            } catch (const nlohmann::json::exception&) {
                // Malformed: the error is told as the text itself shows it,
                // at its own place, once the text read apart is given back.
            }
            longStrings.reset();
        }
        stream(text, text.size(), member, restart, element, nullptr);
    } catch (const nlohmann::json::exception& error) {
        throw JsonError({}, std::string("malformed JSON: ") + error.what());
    }
}

} // namespace pellowmar
