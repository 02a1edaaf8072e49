#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// A 128-bit identifier, written as upper-case hexadecimal in 8-4-4-4-12 groups.
class Uuid {
public:
    Uuid() = default;
    explicit Uuid(const std::array<std::uint8_t, 16>& bytes)
        : bytes_(bytes)
    {
    }

    // A random (version 4) identifier.
    static Uuid random();
    // Accepts either case; anything but the 36-character grouped form is refused.
    static std::optional<Uuid> parse(std::string_view text);

    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    auto operator<=>(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_ {};
};

} // namespace pellowmar
