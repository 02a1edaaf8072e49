#pragma once
// Builds a JSON value from the events of a parse (base/json.cpp, and each
// element of base/json-stream.cpp), keeping count of the heap memory the
// value holds: the value a parse builds never holds more than the budget it
// was given, whatever the shape of the text.
//
// Given the number of elements of every array and object of the text, in the
// order they open (a measuring pass, json-shape.h), each is made at its exact
// size: the value then holds exactly what the measuring pass counted, with no
// room to grow. Without them, arrays and objects grow as they fill and the
// room they grow by counts too.
#include "base/json.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pellowmar::detail {

class ContainerSizes;
class LongStrings;

// The heap memory a block of `bytes` takes with the C library's allocator
// (64-bit glibc): 8 bytes of its own, rounded up to 16, 32 at least.
constexpr std::size_t heapBlock(std::size_t bytes)
{
    if (bytes == 0)
        return 0;
    const std::size_t block = (bytes + 8 + 15) & ~std::size_t(15);
    return block < 32 ? 32 : block;
}

// The heap memory a string of `length` characters holds beyond its place in
// a value: a short one lives inside the string.
constexpr std::size_t stringHeap(std::size_t length)
{
    return length > 15 ? heapBlock(length + 1) : 0;
}

// The heap memory `value` holds beyond itself as it is now.
std::size_t heapOf(const std::string& value);

// What a value holds on the heap besides its place in its parent.
std::size_t stringValueBytes(std::size_t length);
std::size_t arrayValueBytes(std::size_t elements);
std::size_t objectValueBytes(std::size_t members);
// The table an object of that many members finds a repeated key in, while
// it is being built.
std::size_t memberTableBytes(std::size_t members);

class JsonValueBuilder {
public:
    // Builds into `result`. `budget` bounds what the value may hold;
    // `sizes` are the numbers of elements of the text's arrays and objects
    // (json-shape.h), or null. Long strings read apart come back from
    // `longStrings` (may be null).
    JsonValueBuilder(Json& result, std::size_t budget, ContainerSizes* sizes, LongStrings* longStrings);
    ~JsonValueBuilder();
    JsonValueBuilder(const JsonValueBuilder&) = delete;
    JsonValueBuilder& operator=(const JsonValueBuilder&) = delete;

    // The events, in text order. Each throws JsonLimitError when the value
    // would hold more than its budget.
    void scalar(Json value);
    void string(std::string& value);
    void key(std::string& value);
    void startObject();
    void endObject();
    void startArray();
    void endArray();

    // Whether the value is whole: every array and object it opened is
    // closed again.
    bool complete() const { return open_.empty(); }
    // Builds the next value into `result` anew, once the last is whole.
    void restart() { held_ = 0; }
    // The heap memory the value holds now.
    std::size_t held() const { return held_; }

private:
    struct Open;

    Json& place();
    void startContainer(Json::value_t type);
    void hold(std::size_t bytes);
    void release(std::size_t bytes) { held_ -= bytes; }
    void roomForOne(Open& open, std::size_t size, std::size_t capacity, std::size_t bytesEach);
    std::size_t nextSize();

    Json& result_;
    std::size_t budget_;
    ContainerSizes* sizes_;
    LongStrings* longStrings_;
    std::vector<Open> open_;
    std::size_t held_ = 0;
};

} // namespace pellowmar::detail
