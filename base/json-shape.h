#pragma once
// The shape of a JSON text, measured as the JSON library reads it and
// without building its value: how deeply its arrays and objects lie inside
// one another, how many elements each holds, and the heap memory its value
// would take (json-value-builder.h). A parse measures first and builds only
// a text within the limits of base/json.h, each array and object at its
// exact size; the install check of downloaded content measures a file its
// readers may take no more than a part of.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace pellowmar::detail {

class LongStrings;

// What every reader of a text's events keeps while it reads: the depth it
// is at, held to maxJsonNesting, and the pace at which it asks whether its
// work was cancelled.
class JsonWalk {
public:
    // One more array or object opens; JsonLimitError beyond the limit.
    void open();
    void close() { --depth_; }
    std::size_t depth() const { return depth_; }
    // Counts one event: false once the work was cancelled, for the reader
    // to stop there.
    bool goOn();
    bool cancelled() const { return cancelled_; }

private:
    std::size_t depth_ = 0;
    std::size_t events_ = 0;
    bool cancelled_ = false;
};

// The heap memory a parse of a text of `bytes` bytes may take.
std::size_t jsonParseBudget(std::size_t bytes);

// What reading a text takes on the heap beside its value, found from its
// bytes before any of it is parsed.
struct JsonTextScan {
    // Its arrays and objects.
    std::size_t containers = 0;
    // The most the JSON library's own record of the characters it read takes
    // at once: it keeps every character from the start of one string or
    // number to the start of the next, in a buffer that grows by doubling.
    std::size_t lexerRecordBytes = 0;
};
// Scans `text` as the JSON library will read it. A malformed text is
// scanned as far as it goes, for the library to refuse where it refuses it.
JsonTextScan scanJsonText(std::string_view text);

// The number of elements of each array and object of a text, in the order
// they open: a byte each for all but the few of 255 elements and more, so
// that counting them costs little beside the text whatever its shape.
class ContainerSizes {
public:
    // Room for `containers` sizes, so that measuring never grows them.
    void reserve(std::size_t containers) { small_.reserve(containers); }
    // Measuring: an array or object opens, and answers its place in the
    // order; it closes with `count` elements.
    std::size_t open();
    void close(std::size_t place, std::uint32_t count);
    // The heap memory the sizes hold.
    std::size_t heldBytes() const;

    // Building, after the measuring: the size of the next array or object
    // to open.
    std::uint32_t next();

private:
    static constexpr std::uint8_t large = 255;

    std::vector<std::uint8_t> small_;
    // The sizes of `large` and more, by place, in the order they open once
    // reading begins.
    std::vector<std::pair<std::size_t, std::uint32_t>> large_;
    bool sorted_ = false;
    std::size_t nextPlace_ = 0;
    std::size_t nextLarge_ = 0;
};

struct JsonShape {
    ContainerSizes sizes;
    // The heap memory the value built at those sizes holds.
    std::size_t valueBytes = 0;
    // What its reading holds beside the value: the sizes, the library's
    // record of characters, the text read apart from its long strings.
    std::size_t readingBytes = 0;
};

// What reading `text` holds on the heap beside its value and the sizes of
// its arrays and objects: the library's record of characters and, where its
// long strings were read apart (`longStrings`, may be null), the text
// without them. Throws JsonLimitError when that alone is beyond `budget`.
std::size_t transientReadingBytes(const JsonTextScan& scan, const LongStrings* longStrings, std::size_t budget);

// Measures `text`, in which the long strings of `longStrings` (may be null)
// stand in their stand-ins' place. Throws JsonLimitError for a text beyond
// the limits of base/json.h (its parse over `budget`, all it holds
// counted), the JSON library's own exception for a malformed one,
// CancelledError for cancelled work.
JsonShape measureJson(std::string_view text, const LongStrings* longStrings, std::size_t budget);

} // namespace pellowmar::detail
