#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

using Bytes = std::vector<std::uint8_t>;

// Standard alphabet with padding.
std::string base64Encode(const Bytes& bytes);
// Refuses characters outside the alphabet, bad padding and a wrong length.
std::optional<Bytes> base64Decode(std::string_view text);

} // namespace pellowmar
