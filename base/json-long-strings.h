#pragma once
// The long strings of a JSON text, read apart from the rest of it. The JSON
// library reads a string one character at a time through two growing buffers,
// some 30 ns a character on a slow machine: a downloaded index file made of one
// text of 64 MiB took two seconds to parse. Each string literal far longer
// than any real text is decoded here in one pass, and the library reads the
// text with a short stand-in in its place; the parse puts the decoded string
// back where the stand-in arrives. A literal that does not decode cleanly is
// left in the text, for the library to refuse as it would anyway.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar::detail {

class LongStrings {
public:
    // Longer literals are read apart: far above any real text, so that
    // ordinary files never take this way.
    static constexpr std::size_t longLiteralBytes = std::size_t(64) << 10;

    // The long literals of `text`, or no value when it holds none. Throws
    // CancelledError when the work was cancelled (base/work-cancellation.h).
    static std::optional<LongStrings> takeOut(std::string_view text);

    // The text with each long literal replaced by its stand-in.
    const std::string& text() const { return text_; }
    // Replaces `value` by the string it stands in for, when it is a
    // stand-in; answers whether it was.
    bool putBack(std::string& value);
    // The string `value` stands in for, when it is a stand-in; null
    // otherwise.
    const std::string* standsFor(const std::string& value) const;
    // The heap memory held beside the strings themselves: the text with
    // stand-ins and the list of the strings.
    std::size_t heldBeyondStrings() const;

private:
    std::optional<std::size_t> indexOf(const std::string& value) const;

    std::string text_;
    // How every stand-in begins once decoded: a character no text of the
    // original can hold in that place, then a random mark.
    std::string mark_;
    std::vector<std::string> strings_;
};

} // namespace pellowmar::detail
