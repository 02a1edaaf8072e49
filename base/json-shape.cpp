/*
 * Measures a JSON text without building its value. scanJsonText first walks the raw bytes,
 * counting arrays and objects and sizing the library's character record. Measure then takes the
 * library's SAX events. For each value it adds an estimate of the heap it would take, and it
 * stores every container's element count in ContainerSizes in the order the containers open. It
 * throws as soon as value, sizes and reading memory together pass the budget. A builder later
 * reads the sizes back through ContainerSizes::next in that same opening order.
 */
#include "base/json-shape.h"

#include "base/json-long-strings.h"
#include "base/json-value-builder.h"
#include "base/json.h"
#include "base/work-cancellation.h"

#include <algorithm>
#include <bit>

namespace pellowmar::detail {

namespace {

JsonLimitError beyondBudget()
{
    // The error for a text over its budget, shared by the measure and transientReadingBytes.
    return JsonLimitError("a text that would take more than " + std::to_string(maxJsonParseBytesPerTextByte)
        + " times its size in memory to read");
}

bool startsNumber(char c)
{
    return c == '-' || (c >= '0' && c <= '9');
}

// Signs and exponent letters count too, so a whole run such as 1e+5 is one record, even a
// malformed one.
bool inNumber(char c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

// What a buffer of chars that grows by doubling as `length` characters are
// added one by one holds at most: its last two sizes, while the last takes
// over from the one before.
std::size_t doublingBufferBytes(std::size_t length)
{
    if (length == 0)
        return 0;
    // For example, length 100 gives a capacity of 128, counted together with the block of 64 it is
    // moving out of.
    const std::size_t capacity = std::bit_ceil(length);
    return heapBlock(capacity) + heapBlock(capacity / 2);
}

// The events of a text, counted as its value would be built.
class Measure {
public:
    Measure(const LongStrings* longStrings, std::size_t budget, const JsonTextScan& scan)
        : longStrings_(longStrings)
        , budget_(budget)
        , transient_(transientReadingBytes(scan, longStrings, budget))
    {
        // Reserved for every container the scan found, so measuring never reallocates and
        // heldBytes counts the full block from the first check on.
        shape_.sizes.reserve(scan.containers);
    }

    JsonShape& shape() { return shape_; }
    bool cancelled() const { return walk_.cancelled(); }

    bool null() { return value(0); }
    bool boolean(bool) { return value(0); }
    bool number_integer(Json::number_integer_t) { return value(0); }
    bool number_unsigned(Json::number_unsigned_t) { return value(0); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return value(0); }
    bool string(Json::string_t& text)
    {
        const std::string* standsFor = longStrings_ ? longStrings_->standsFor(text) : nullptr;
        return value(standsFor ? heapBlock(sizeof(Json::string_t)) + heapOf(*standsFor) : stringValueBytes(text.size()));
    }
    bool binary(Json::binary_t&) { return value(0); }
    bool key(Json::string_t& text)
    {
        // Objects count their members by keys. A key given again counts again, as the builder
        // reserves room for every key the text gives.
        ++open_.back().count;
        const std::string* standsFor = longStrings_ ? longStrings_->standsFor(text) : nullptr;
        add(standsFor ? heapOf(*standsFor) : stringHeap(text.size()));
        return walk_.goOn();
    }
    bool start_object(std::size_t) { return start(true); }
    bool end_object() { return end(); }
    bool start_array(std::size_t) { return start(false); }
    bool end_array() { return end(); }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        // Rethrowing ends the measure with the library's own exception for a malformed text.
        throw error;
    }

private:
    struct Open {
        std::size_t slot;
        bool object;
        std::uint64_t count = 0;
    };

    // A value in its place: one more element of the open array.
    bool value(std::size_t bytes)
    {
        // Inside an object the member was already counted by its key.
        if (!open_.empty() && !open_.back().object)
            ++open_.back().count;
        add(bytes);
        return walk_.goOn();
    }

    bool start(bool object)
    {
        // The container first counts as one value of its parent, with its own fixed block.
        value(heapBlock(object ? sizeof(Json::object_t) : sizeof(Json::array_t)));
        walk_.open();
        open_.push_back({shape_.sizes.open(), object});
        return walk_.goOn();
    }

    bool end()
    {
        const Open closed = open_.back();
        open_.pop_back();
        walk_.close();
        // Sizes are kept as 32-bit counts.
        if (closed.count > UINT32_MAX)
            throw JsonLimitError("an array or object of more than " + std::to_string(UINT32_MAX) + " elements");
        shape_.sizes.close(closed.slot, std::uint32_t(closed.count));
        // The container's fixed block was counted in start, so subtracting it leaves only the
        // element storage. Objects of more than 16 members also pay for their key table.
        add(closed.object ? objectValueBytes(closed.count) - heapBlock(sizeof(Json::object_t))
                + memberTableBytes(closed.count)
                          : arrayValueBytes(closed.count) - heapBlock(sizeof(Json::array_t)));
        return walk_.goOn();
    }

    void add(std::size_t bytes)
    {
        shape_.valueBytes += bytes;
        // Checked after every addition, so the parse stops at the first event past the budget.
        if (shape_.valueBytes + shape_.sizes.heldBytes() + transient_ > budget_)
            throw beyondBudget();
    }

    JsonWalk walk_;
    const LongStrings* longStrings_;
    std::size_t budget_;
    std::size_t transient_;
    JsonShape shape_;
    std::vector<Open> open_;
};

} // namespace

std::size_t ContainerSizes::open()
{
    small_.push_back(0);
    return small_.size() - 1;
}

void ContainerSizes::close(std::size_t place, std::uint32_t count)
{
    // Example: 300 elements store 255 at the place and append (place, 300) to large_, in the order
    // containers close.
    if (count < large) {
        small_[place] = std::uint8_t(count);
    } else {
        small_[place] = large;
        large_.emplace_back(place, count);
    }
}

std::size_t ContainerSizes::heldBytes() const
{
    // Capacities are counted, since that is what the vectors hold.
    return heapBlock(small_.capacity()) + heapBlock(large_.capacity() * sizeof(large_.front()));
}

std::uint32_t ContainerSizes::next()
{
    // Past the last size, answers 0.
    if (nextPlace_ >= small_.size())
        return 0;
    const std::uint8_t size = small_[nextPlace_++];
    if (size < large)
        return size;
    // The large ones close in another order than they open.
    if (!sorted_) {
        // Sorting by place restores the opening order. For example, an outer array of 300 at place
        // 0 around an inner one of 400 at place 1 closes as (1,400),(0,300) and sorts to (0,300)
        // first.
        std::sort(large_.begin(), large_.end());
        sorted_ = true;
    }
    return large_.at(nextLarge_++).second;
}

void JsonWalk::open()
{
    // Depth rises before the check, so only the container at depth maxJsonNesting+1 throws.
    if (++depth_ > maxJsonNesting)
        throw JsonLimitError("arrays and objects nested more than " + std::to_string(maxJsonNesting) + " deep");
}

bool JsonWalk::goOn()
{
    // One look at the thread's cancellation per 4096 events costs nothing
    // beside the parse.
    if ((++events_ & 4095) == 0 && workCancelled())
        cancelled_ = true;
    // Once set, every later call answers false.
    return !cancelled_;
}

std::size_t jsonParseBudget(std::size_t bytes)
{
    // Even an empty text gets jsonParseBytesAlways.
    return maxJsonParseBytesPerTextByte * bytes + jsonParseBytesAlways;
}

JsonTextScan scanJsonText(std::string_view text)
{
    JsonTextScan scan;
    // The library starts its record afresh where a string or a number
    // begins, and adds every character it reads after that.
    std::size_t recordStart = 0;
    std::size_t longestRecord = 0;
    const auto startRecord = [&](std::size_t at) {
        longestRecord = std::max(longestRecord, at - recordStart);
        recordStart = at;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            startRecord(at);
            // To the closing quote, past every escaped character.
            ++at;
            while (at < text.size()) {
                // Every closing quote and backslash is found in one call, rather than by a loop
                // over each character.
                const std::size_t stop = text.find_first_of("\\\"", at);
                if (stop == std::string_view::npos || text[stop] == '"') {
                    at = stop == std::string_view::npos ? text.size() : stop + 1;
                    break;
                }
                // A trailing backslash can leave `at` past the end; the clamp after the loop deals
                // with that.
                at = stop + 2;
            }
            continue;
        }
        if (startsNumber(c)) {
            startRecord(at);
            do
                ++at;
            while (at < text.size() && inNumber(text[at]));
            continue;
        }
        // Brackets inside strings are skipped above and never counted.
        if (c == '[' || c == '{')
            ++scan.containers;
        ++at;
    }
    // Closes the last record at the end of the text.
    startRecord(std::min(at, text.size()));
    // The record holds one character more than it read: the one it stopped at.
    scan.lexerRecordBytes = doublingBufferBytes(longestRecord + 1);
    return scan;
}

std::size_t transientReadingBytes(const JsonTextScan& scan, const LongStrings* longStrings, std::size_t budget)
{
    const std::size_t bytes = scan.lexerRecordBytes + (longStrings ? longStrings->heldBeyondStrings() : 0);
    // Checked before any parse, since this memory is held from the start.
    if (bytes > budget)
        throw beyondBudget();
    return bytes;
}

JsonShape measureJson(std::string_view text, const LongStrings* longStrings, std::size_t budget)
{
    const JsonTextScan scan = scanJsonText(text);
    Measure measure(longStrings, budget, scan);
    Json::sax_parse(text.begin(), text.end(), &measure);
    // A cancelled walk stops the parse only by answering false, and that throws nothing by itself.
    if (measure.cancelled())
        throw CancelledError();
    JsonShape shape = std::move(measure.shape());
    // Taken after the parse, from the sizes as they finally stand.
    shape.readingBytes = shape.sizes.heldBytes() + transientReadingBytes(scan, longStrings, budget);
    return shape;
}

} // namespace pellowmar::detail
