#pragma once
// Widget files as a script leaves them, for the tests of the host's reader and
// writer.
#include "widget-host/widget-collection.h"

#include <cstring>
#include <string>

namespace pellowmar::test {

// A compact file of `size` bytes: the first widgets as the host writes them
// (small, at 0,0, ids from 1), then entries beyond those it shows, each with a
// note.
inline std::string compactWidgetFileOfSize(std::size_t size)
{
    std::string bytes = R"({"widgets":[)";
    bytes.reserve(size);
    for (int id = 1; id <= WidgetCollection::maxWidgets; ++id)
        bytes += R"({"configuration":{},"family":"small","id":)" + std::to_string(id)
            + R"(,"kind":"PellowmarGallerySlot1","x":0,"y":0},)";
    for (int id = WidgetCollection::maxWidgets + 1;; ++id) {
        const std::string head = R"({"id":)" + std::to_string(id)
            + R"(,"kind":"PellowmarGallerySlot1","family":"small","x":0,"y":0,"note":")";
        const std::size_t room = size - bytes.size() - head.size() - std::strlen(R"("}]})");
        const bool last = room < 300;
        bytes += head + std::string(last ? room : 100, 'n') + "\"}";
        if (last)
            return bytes + "]}";
        bytes += ',';
    }
}

} // namespace pellowmar::test
