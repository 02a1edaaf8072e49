#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct evp_md_ctx_st;

namespace pellowmar {

// SHA-256 of bytes that arrive piece by piece, for data too large to hold at
// once (a download written to disk as it arrives). Throws std::runtime_error
// when the crypto library has no SHA-256.
class Sha256Stream {
public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void add(std::string_view bytes);
    // The digest of everything added, as 64 lower-case hexadecimal digits. Ends
    // the stream: nothing may be added afterwards.
    std::string finishHex();

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st*)> context_;
    bool failed_ = false;
};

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

// The bytes of the file at `path` when they are exactly the file a manifest
// describes, or no value when they are not. The file is read no further than
// `size` bytes: a longer one is refused as it is opened, never read whole. A
// symbolic link at the path is refused (FileError, ELOOP); what else reading
// it throws reaches the caller.
std::optional<std::string> readVerifiedFile(
    const std::filesystem::path& path, std::int64_t size, std::string_view sha256);

} // namespace pellowmar
