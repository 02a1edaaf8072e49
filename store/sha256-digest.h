#pragma once
#include <string>
#include <string_view>

namespace pellowmar {

// The SHA-256 digest of some bytes as 64 lower-case hexadecimal digits, the
// form in which a content manifest names a file.
std::string sha256Hex(std::string_view bytes);

} // namespace pellowmar
