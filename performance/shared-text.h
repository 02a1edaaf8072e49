#pragma once
// An immutable text shared by reference count. A round plan hands the title of
// one document step to thousands of phases, and every drawn frame carries it
// again; as a shared text each of them holds a pointer, never the characters.
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace pellowmar {

class SharedText {
public:
    SharedText() = default;
    // Implicit, so that a text converts where a string was written.
    SharedText(std::string text) // NOLINT(google-explicit-constructor)
        : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text)))
    {
    }
    SharedText(const char* text) // NOLINT(google-explicit-constructor)
        : SharedText(std::string(text))
    {
    }

    const std::string& str() const { return text_ ? *text_ : emptyString(); }
    bool empty() const { return !text_; }

    bool operator==(const SharedText& other) const { return text_ == other.text_ || str() == other.str(); }
    bool operator==(const std::string& other) const { return str() == other; }
    bool operator==(std::string_view other) const { return str() == other; }
    bool operator==(const char* other) const { return str() == other; }

private:
    static const std::string& emptyString();

    std::shared_ptr<const std::string> text_;
};

std::ostream& operator<<(std::ostream& out, const SharedText& text);

} // namespace pellowmar
