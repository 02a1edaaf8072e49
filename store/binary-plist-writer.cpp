/*
 * Serialises a property-list value tree as a binary "bplist00" file. Flattener walks the tree
 * depth-first and gives every node, and every dictionary key, an index in one object table.
 * Encoder writes the objects in that index order, and containers name their members by index at a
 * width taken from the object count. writeBinaryPropertyList records where each object starts,
 * then appends the offset table and the trailer. Text that is not ASCII is decoded from UTF-8 and
 * written as big-endian UTF-16.
 */
#include "store/binary-plist-writer.h"

#include <bit>
#include <cstring>

namespace pellowmar {

namespace {

// Code points of UTF-8 text; a malformed sequence becomes U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> points;
    std::size_t i = 0;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < text.size()) {
        const unsigned char lead = byte(i);
        // Length stays 0 for a continuation byte or for a lead byte from 0xF8 up, which makes the
        // sequence invalid below.
        int length = 0;
        char32_t point = 0;
        // The smallest code point this length may carry; anything lower is an overlong form, e.g.
        // C0 80 decodes to 0, which is below 0x80 and is rejected.
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1, point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, minimum = 0x10000;
        }
        // A sequence cut off by the end of the text is invalid.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80)
                valid = false;
            else
                point = (point << 6) | (byte(i + k) & 0x3F);
        }
        // Surrogates (D800 to DFFF) and values above 10FFFF are not scalar values, so they are
        // rejected as well.
        if (valid && (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)))
            valid = false;
        if (!valid) {
            points.push_back(0xFFFD);
            // Only the lead byte is consumed, and each following byte is then read as a lead of
            // its own: a truncated "E2 82" at the end of the text gives two U+FFFD.
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Writes the low `width` bytes of value, most significant first, and drops any higher bytes; e.g.
// 0x1234 at width 2 gives 12 34.
void appendBigEndian(Bytes& out, std::uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The smallest of 1, 2, 4 or 8 bytes that holds value as unsigned; e.g. 300 needs 2.
int widthFor(std::uint64_t value)
{
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFF)
        return 4;
    return 8;
}

// The exponent stored in an integer marker: widths 1, 2, 4 and 8 give 0, 1, 2 and 3.
int log2Width(int width) { return std::countr_zero(static_cast<unsigned>(width)); }

// The objects in table order; containers refer to their members by index.
class Flattener {
public:
    struct Object {
        const PropertyListValue* value = nullptr;
        const std::string* key = nullptr; // a dictionary key, written as a string
        std::vector<std::size_t> members; // arrays: elements; dictionaries: keys then values
    };

    // The node takes its index before its members are added, so a parent always precedes its
    // children and the top value is index 0. For a dictionary, every key becomes a string object
    // first, then every value is added, so members lists key indices then value indices. E.g.
    // {"a": [1]} gives 0 dictionary, 1 key "a", 2 array, 3 integer; members of 0 are {1, 2}, of 2
    // are {3}.
    std::size_t add(const PropertyListValue& value)
    {
        const std::size_t index = objects.size();
        objects.push_back({ &value, nullptr, {} });
        std::vector<std::size_t> members;
        if (const auto* array = value.get<PropertyListArray>()) {
            for (const auto& element : *array)
                members.push_back(add(element));
        } else if (const auto* dictionary = value.get<PropertyListDictionary>()) {
            for (const auto& [key, member] : *dictionary) {
                members.push_back(objects.size());
                objects.push_back({ nullptr, &key, {} });
            }
            for (const auto& [key, member] : *dictionary)
                members.push_back(add(member));
        }
        // Indexed afresh rather than through a reference taken earlier, because the recursive
        // push_back calls may have reallocated objects.
        objects[index].members = std::move(members);
        return index;
    }

    std::vector<Object> objects;
};

class Encoder {
public:
    explicit Encoder(int referenceWidth) : referenceWidth_(referenceWidth) { }

    // The type goes in the high nibble and the count in the low one. A count of 15 or more sets
    // the nibble to 0xF and follows it with an integer object, e.g. a 20-byte ASCII string starts
    // 5F 10 14.
    void marker(Bytes& out, std::uint8_t type, std::size_t count) const
    {
        if (count < 15) {
            out.push_back(static_cast<std::uint8_t>(type << 4 | count));
            return;
        }
        out.push_back(static_cast<std::uint8_t>(type << 4 | 0x0F));
        integer(out, static_cast<std::int64_t>(count));
    }

    static void integer(Bytes& out, std::int64_t value)
    {
        // Readers take only the eight-byte form as signed.
        const int width = value < 0 ? 8 : widthFor(static_cast<std::uint64_t>(value));
        // E.g. 300 has width 2 and is written 11 01 2C.
        out.push_back(static_cast<std::uint8_t>(0x10 | log2Width(width)));
        appendBigEndian(out, static_cast<std::uint64_t>(value), width);
    }

    // The eight bytes are the double's bit pattern, big-endian; the marker byte tells a real
    // (0x23) from a date (0x33).
    static void real(Bytes& out, std::uint8_t markerByte, double value)
    {
        out.push_back(markerByte);
        appendBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
    }

    void string(Bytes& out, const std::string& text) const
    {
        // Pure ASCII is copied byte for byte with type 5; any other text goes out as UTF-16 with
        // type 6, whose count is in code units, not bytes.
        bool ascii = true;
        for (const char c : text)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        if (ascii) {
            marker(out, 0x5, text.size());
            out.insert(out.end(), text.begin(), text.end());
            return;
        }
        std::vector<std::uint16_t> units;
        for (const char32_t point : decodeUtf8(text)) {
            // Points beyond the basic plane become a surrogate pair, e.g. U+1F600 gives rest
            // 0xF600, then D83D and DE00.
            if (point >= 0x10000) {
                const char32_t rest = point - 0x10000;
                units.push_back(static_cast<std::uint16_t>(0xD800 + (rest >> 10)));
                units.push_back(static_cast<std::uint16_t>(0xDC00 + (rest & 0x3FF)));
            } else {
                units.push_back(static_cast<std::uint16_t>(point));
            }
        }
        marker(out, 0x6, units.size());
        for (const std::uint16_t unit : units)
            appendBigEndian(out, unit, 2);
    }

    void references(Bytes& out, const std::vector<std::size_t>& indices) const
    {
        for (const std::size_t index : indices)
            appendBigEndian(out, index, referenceWidth_);
    }

    void object(Bytes& out, const Flattener::Object& object) const
    {
        // A key object is written as a string.
        if (object.key) {
            string(out, *object.key);
            return;
        }
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    string(out, value);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    integer(out, value);
                } else if constexpr (std::is_same_v<T, double>) {
                    real(out, 0x23, value);
                } else if constexpr (std::is_same_v<T, bool>) {
                    // Booleans are a single marker byte: 0x09 for true, 0x08 for false.
                    out.push_back(value ? 0x09 : 0x08);
                } else if constexpr (std::is_same_v<T, Date>) {
                    real(out, 0x33, value.referenceSeconds());
                } else if constexpr (std::is_same_v<T, Bytes>) {
                    marker(out, 0x4, value.size());
                    out.insert(out.end(), value.begin(), value.end());
                } else if constexpr (std::is_same_v<T, PropertyListArray>) {
                    marker(out, 0xA, object.members.size());
                    references(out, object.members);
                } else {
                    marker(out, 0xD, object.members.size() / 2);
                    references(out, object.members);
                }
            },
            object.value->storage);
    }

private:
    int referenceWidth_;
};

} // namespace

Bytes writeBinaryPropertyList(const PropertyListValue& value)
{
    Flattener flattener;
    flattener.add(value);
    const auto& objects = flattener.objects;

    // The largest index is the object count minus one; e.g. 300 objects give a largest index of
    // 299, which needs 2 bytes. The table always holds at least the top value.
    const int referenceWidth = widthFor(objects.size() - 1);
    const Encoder encoder(referenceWidth);

    static constexpr char magic[] = "bplist00";
    Bytes out(magic, magic + 8);
    std::vector<std::uint64_t> offsets;
    offsets.reserve(objects.size());
    for (const auto& object : objects) {
        // The offset is taken before the object is written, so it points at the object's marker.
        offsets.push_back(out.size());
        encoder.object(out, object);
    }

    const std::uint64_t tableOffset = out.size();
    // Every object offset is smaller than the table's own offset, so this width fits them all.
    const int offsetWidth = widthFor(tableOffset);
    for (const std::uint64_t offset : offsets)
        appendBigEndian(out, offset, offsetWidth);

    // Trailer: six unused bytes, the two widths, object count, top object,
    // offset of the offset table.
    out.insert(out.end(), 6, 0);
    out.push_back(static_cast<std::uint8_t>(offsetWidth));
    out.push_back(static_cast<std::uint8_t>(referenceWidth));
    appendBigEndian(out, objects.size(), 8);
    // The top object is index 0, the index Flattener gave the root.
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableOffset, 8);
    return out;
}

} // namespace pellowmar
