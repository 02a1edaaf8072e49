#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits, the form
// content manifests name files by.
std::string sha256Hex(std::string_view bytes);
// The digest of the pieces one after the other.
std::string sha256Hex(const std::vector<std::string_view>& pieces);

// Whether `bytes` are exactly the file a manifest describes: `size` bytes whose
// digest is `sha256`. The digest is compared as written, so a manifest that
// names a file in upper case never matches.
bool verifyDownloadedFile(std::string_view bytes, std::int64_t size, std::string_view sha256);
bool verifyDownloadedFile(const std::vector<std::string_view>& pieces, std::int64_t size, std::string_view sha256);

} // namespace pellowmar
