#pragma once
#include <cstddef>
#include <string_view>

namespace pellowmar {

// Downloaded content carries texts that the views lay out: names and labels,
// and longer summaries and descriptions. A text far longer than any real one
// of its kind is not used (laying out a name of a megabyte held the window for
// half a minute); where one is dropped, the built-in text or the source text
// shows instead.
enum class ContentTextKind {
    // a performer's or scene's name, a style or category label, a search alias,
    // a title or a name in a performance document or a sprite folder
    name,
    prose, // a summary, a description, or a message such as a geometry refusal
};

// The longest text of `kind` that is used, in bytes of UTF-8: many times the
// longest built-in content text of that kind in any language (about 70 bytes
// for a name, 540 for a description), so that no real text comes near it.
constexpr std::size_t longestContentText(ContentTextKind kind)
{
    return kind == ContentTextKind::name ? 1024 : 4096;
}

constexpr bool fitsContentText(std::string_view text, ContentTextKind kind)
{
    return text.size() <= longestContentText(kind);
}

} // namespace pellowmar
