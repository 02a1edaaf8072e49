/*
 * Computes SHA-256 digests through OpenSSL's EVP interface and checks bytes against a manifest's
 * size and digest. Every one-shot helper goes through Sha256Stream, which holds any library
 * failure in failed_ so that only finishHex reports it, by throwing.
 */
#include "store/sha256-digest.h"

#include "base/file.h"

#include <openssl/evp.h>

#include <cerrno>
#include <memory>
#include <stdexcept>

namespace pellowmar {

std::string sha256Hex(std::string_view bytes)
{
    return sha256Hex(std::vector<std::string_view> {bytes});
}

Sha256Stream::Sha256Stream()
    : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free)
{
    // A missing context or a failed init is recorded here rather than thrown, so construction
    // itself never throws.
    failed_ = !context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1;
}

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::add(std::string_view bytes)
{
    // Once failed_ is set, the short-circuit skips the update call, including after finishHex has
    // ended the stream.
    failed_ = failed_ || EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1;
}

std::string Sha256Stream::finishHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (failed_ || EVP_DigestFinal_ex(context_.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 is unavailable in the crypto library");
    // Marks the context as used up: a later add does nothing and a second finishHex throws.
    failed_ = true;
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // Each byte gives two digits, high nibble first: 0xA7 becomes "a7".
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
}

std::string sha256Hex(const std::vector<std::string_view>& pieces)
{
    Sha256Stream stream;
    for (const std::string_view piece : pieces)
        stream.add(piece);
    return stream.finishHex();
}

bool verifyDownloadedFile(std::string_view bytes, std::int64_t size, std::string_view sha256)
{
    return verifyDownloadedFile(std::vector<std::string_view> {bytes}, size, sha256);
}

bool verifyDownloadedFile(const std::vector<std::string_view>& pieces, std::int64_t size, std::string_view sha256)
{
    std::int64_t total = 0;
    for (const std::string_view piece : pieces)
        total += static_cast<std::int64_t>(piece.size());
    // The size is compared first, so bytes of the wrong length are refused without hashing.
    return total == size && sha256Hex(pieces) == sha256;
}

std::optional<std::string> readVerifiedFile(
    const std::filesystem::path& path, std::int64_t size, std::string_view sha256)
{
    if (size < 0)
        return std::nullopt;
    std::string bytes;
    try {
        bytes = readFile(path, FollowLinks::no, static_cast<std::size_t>(size));
    } catch (const FileError& error) {
        // EFBIG means the file is longer than `size` allows, which is a mismatch rather than an
        // error.
        if (error.errorNumber() == EFBIG)
            return std::nullopt;
        throw;
    }
    if (!verifyDownloadedFile(bytes, size, sha256))
        return std::nullopt;
    return bytes;
}

} // namespace pellowmar
