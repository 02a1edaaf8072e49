#include "base/json-value-builder.h"

#include "base/json-long-strings.h"
#include "base/json-shape.h"

#include <algorithm>
#include <functional>
#include <string_view>

namespace pellowmar::detail {

namespace {

using Members = Json::object_t::Container;

// An object finds a repeated key by walking its members up to this many, and
// in a table beyond.
constexpr std::size_t walkedMembers = 16;
// The members an object of unknown size has room for at first.
constexpr std::size_t smallRecordMembers = 12;

// The slots of the table for `members` members: at most half of them filled.
std::size_t tableSlots(std::size_t members)
{
    std::size_t slots = 64;
    while (slots < 2 * members)
        slots *= 2;
    return slots;
}

// The lexer hands over its own buffer, which grew by doubling and may have
// held a longer token before: the string keeps only what it needs.
void fitted(std::string& value)
{
    if (value.capacity() > std::max<std::size_t>(value.size(), 15))
        value.shrink_to_fit();
}

} // namespace

std::size_t heapOf(const std::string& value)
{
    return value.capacity() > 15 ? heapBlock(value.capacity() + 1) : 0;
}

std::size_t stringValueBytes(std::size_t length)
{
    return heapBlock(sizeof(Json::string_t)) + stringHeap(length);
}

std::size_t arrayValueBytes(std::size_t elements)
{
    return heapBlock(sizeof(Json::array_t)) + heapBlock(elements * sizeof(Json));
}

std::size_t objectValueBytes(std::size_t members)
{
    return heapBlock(sizeof(Json::object_t)) + heapBlock(members * sizeof(Members::value_type));
}

std::size_t memberTableBytes(std::size_t members)
{
    return members > walkedMembers ? heapBlock(tableSlots(members) * sizeof(std::uint32_t)) : 0;
}

// An array or object the parse is inside of.
struct JsonValueBuilder::Open {
    // Its place in the value.
    Json* value;
    bool object;
    // The heap block its elements or members take now.
    std::size_t storageBytes = 0;
    // An object's member whose key came last.
    std::size_t member = 0;
    // An object's members by key, once there are many: each slot holds a
    // member's index plus one, 0 when free.
    std::vector<std::uint32_t> table;

    Members& members() { return static_cast<Members&>(value->get_ref<Json::object_t&>()); }
    Json::array_t& elements() { return value->get_ref<Json::array_t&>(); }

    std::size_t slotOf(std::string_view key) const
    {
        return std::hash<std::string_view>()(key) & (table.size() - 1);
    }

    // The member with this key, or none.
    std::optional<std::size_t> find(std::string_view key)
    {
        Members& all = members();
        if (table.empty()) {
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (all[i].first == key)
                    return i;
            }
            return std::nullopt;
        }
        for (std::size_t slot = slotOf(key);; slot = (slot + 1) & (table.size() - 1)) {
            if (table[slot] == 0)
                return std::nullopt;
            if (all[table[slot] - 1].first == key)
                return table[slot] - 1;
        }
    }

    void enter(std::size_t index)
    {
        std::size_t slot = slotOf(members()[index].first);
        while (table[slot] != 0)
            slot = (slot + 1) & (table.size() - 1);
        table[slot] = std::uint32_t(index + 1);
    }
};

JsonValueBuilder::JsonValueBuilder(Json& result, std::size_t budget, ContainerSizes* sizes, LongStrings* longStrings)
    : result_(result)
    , budget_(budget)
    , sizes_(sizes)
    , longStrings_(longStrings)
{
}

JsonValueBuilder::~JsonValueBuilder() = default;

void JsonValueBuilder::hold(std::size_t bytes)
{
    held_ += bytes;
    if (held_ > budget_)
        throw JsonLimitError("a text that would take more than " + std::to_string(maxJsonParseBytesPerTextByte)
            + " times its size in memory to read");
}

// An array or object made without its size grows by doubling, and holds
// its old block while it moves over to the new one: both count, before the
// new one is taken.
void JsonValueBuilder::roomForOne(Open& open, std::size_t size, std::size_t capacity, std::size_t bytesEach)
{
    if (size < capacity)
        return;
    const std::size_t grown = heapBlock(std::max<std::size_t>(2 * size, 1) * bytesEach);
    hold(grown);
    release(open.storageBytes);
    open.storageBytes = grown;
}

std::size_t JsonValueBuilder::nextSize()
{
    return sizes_ ? sizes_->next() : 0;
}

// Where the next value goes: the whole value, the next element of the open
// array, or the member whose key came last.
Json& JsonValueBuilder::place()
{
    if (open_.empty())
        return result_;
    Open& open = open_.back();
    if (open.object)
        return open.members()[open.member].second;
    Json::array_t& elements = open.elements();
    roomForOne(open, elements.size(), elements.capacity(), sizeof(Json));
    elements.emplace_back();
    return elements.back();
}

void JsonValueBuilder::scalar(Json value)
{
    place() = std::move(value);
}

void JsonValueBuilder::string(std::string& value)
{
    if (!longStrings_ || !longStrings_->putBack(value))
        fitted(value);
    Json& target = place();
    hold(heapBlock(sizeof(Json::string_t)) + heapOf(value));
    target = Json(std::move(value));
}

void JsonValueBuilder::key(std::string& value)
{
    if (!longStrings_ || !longStrings_->putBack(value))
        fitted(value);
    Open& object = open_.back();
    // A key given twice keeps its first place and its last value, as in the
    // JSON library's own parse. What the earlier value held stays counted.
    if (const std::optional<std::size_t> known = object.find(value)) {
        object.member = *known;
        return;
    }
    Members& members = object.members();
    hold(heapOf(value));
    roomForOne(object, members.size(), members.capacity(), sizeof(Members::value_type));
    members.emplace_back(std::move(value), Json());
    object.member = members.size() - 1;
    if (!object.table.empty() && 2 * members.size() <= object.table.size()) {
        object.enter(object.member);
    } else if (members.size() > walkedMembers) {
        release(heapBlock(object.table.size() * sizeof(std::uint32_t)));
        object.table.assign(tableSlots(members.size()), 0);
        hold(heapBlock(object.table.size() * sizeof(std::uint32_t)));
        for (std::size_t i = 0; i < members.size(); ++i)
            object.enter(i);
    }
}

void JsonValueBuilder::startContainer(Json::value_t type)
{
    const std::size_t size = nextSize();
    Json& target = place();
    const bool object = type == Json::value_t::object;
    hold(heapBlock(object ? sizeof(Json::object_t) : sizeof(Json::array_t)));
    target = Json(type);
    Open open {&target, object, 0, 0, {}};
    // Without the sizes, an object starts with room for the members of a
    // small record, so that it seldom grows: each growth copies its keys.
    const std::size_t room = size > 0 ? size : (sizes_ || !object ? 0 : smallRecordMembers);
    if (room > 0) {
        if (object) {
            open.members().reserve(room);
            open.storageBytes = heapBlock(open.members().capacity() * sizeof(Members::value_type));
            if (room > walkedMembers) {
                open.table.assign(tableSlots(room), 0);
                hold(heapBlock(open.table.size() * sizeof(std::uint32_t)));
            }
        } else {
            open.elements().reserve(room);
            open.storageBytes = heapBlock(open.elements().capacity() * sizeof(Json));
        }
        hold(open.storageBytes);
    }
    open_.push_back(std::move(open));
}

void JsonValueBuilder::startObject()
{
    startContainer(Json::value_t::object);
}

void JsonValueBuilder::endObject()
{
    Open& object = open_.back();
    release(heapBlock(object.table.size() * sizeof(std::uint32_t)));
    // Made for every key the text gave, a key given many times leaves most
    // of the room unused: it goes.
    Members& members = object.members();
    if (members.size() < members.capacity() / 2) {
        members.shrink_to_fit();
        release(object.storageBytes);
        hold(heapBlock(members.capacity() * sizeof(Members::value_type)));
    }
    open_.pop_back();
}

void JsonValueBuilder::startArray()
{
    startContainer(Json::value_t::array);
}

void JsonValueBuilder::endArray()
{
    open_.pop_back();
}

} // namespace pellowmar::detail
