/*
 * Checks an Ed25519 signature with OpenSSL: both base64 inputs are decoded and their lengths
 * checked, then the raw key is wrapped as an EVP key and the message verified in one call.
 */
#include "platform/ed25519-signature.h"

#include "base/base64.h"

#include <openssl/evp.h>

#include <memory>

namespace pellowmar {

bool verifyEd25519(std::string_view publicKeyBase64, std::string_view message, std::string_view signatureBase64)
{
    const auto key = base64Decode(publicKeyBase64);
    const auto signature = base64Decode(signatureBase64);
    // Ed25519 keys are 32 raw bytes and signatures 64, so text that does not decode, or decodes to
    // any other length, is refused before OpenSSL is asked.
    if (!key || key->size() != 32 || !signature || signature->size() != 64)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()), &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!publicKey || !context)
        return false;
    // Ed25519 signs the message itself: no digest is named and the check is one call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature->data(), signature->size(),
               reinterpret_cast<const unsigned char*>(message.data()), message.size())
        == 1;
}

} // namespace pellowmar
