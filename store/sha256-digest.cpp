#include "store/sha256-digest.h"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace pellowmar {

std::string sha256Hex(std::string_view bytes)
{
    return sha256Hex(std::vector<std::string_view> {bytes});
}

std::string sha256Hex(const std::vector<std::string_view>& pieces)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    bool hashed = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    for (const std::string_view piece : pieces)
        hashed = hashed && EVP_DigestUpdate(context.get(), piece.data(), piece.size()) == 1;
    if (!hashed || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 is unavailable in the crypto library");
    static constexpr char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0x0F]);
    }
    return text;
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
    return total == size && sha256Hex(pieces) == sha256;
}

} // namespace pellowmar
