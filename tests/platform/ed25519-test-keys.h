#pragma once
// Ed25519 key pairs made by a test, and signatures by them.
#include "base/base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pellowmar::test {

class Ed25519TestKey {
public:
    Ed25519TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
        if (!key_)
            throw std::runtime_error("no Ed25519 key");
    }

    // The public key's raw 32 bytes in Base64, as the build configuration holds it.
    std::string publicKey() const
    {
        Bytes raw(32);
        std::size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
        return base64Encode(raw);
    }

    // The private key as a PEM file holds it, for the openssl command line.
    std::string privateKeyPem() const
    {
        const std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
        if (!out || PEM_write_bio_PrivateKey(out.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
            throw std::runtime_error("the Ed25519 key cannot be written as PEM");
        char* data = nullptr;
        const long length = BIO_get_mem_data(out.get(), &data);
        return std::string(data, static_cast<std::size_t>(length));
    }

    std::string sign(std::string_view message) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        Bytes signature(64);
        std::size_t length = signature.size();
        if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1
            || EVP_DigestSign(context.get(), signature.data(), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size())
                != 1)
            throw std::runtime_error("Ed25519 signing failed");
        return base64Encode(signature);
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

} // namespace pellowmar::test
