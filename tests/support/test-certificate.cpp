/*
 * Builds a self-signed certificate with OpenSSL: a new EC key, a random positive serial, an
 * hour-back validity window, one name as both subject and issuer, four extensions and a SHA-256
 * signature. It then returns the certificate and the key as PEM text read from memory BIOs. The
 * key, certificate, BIO and extension objects sit in handles that free them, also when a require
 * throws midway.
 */
#include "tests/support/test-certificate.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace pellowmar::test {

namespace {

// Adapts an OpenSSL free function into a deleter type, so each handle alias carries its matching
// free.
template <class T, void (*Free)(T*)>
struct OpenSslFree {
    void operator()(T* value) const { Free(value); }
};
using KeyHandle = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using CertificateHandle = std::unique_ptr<X509, OpenSslFree<X509, X509_free>>;
using BioHandle = std::unique_ptr<BIO, OpenSslFree<BIO, BIO_free_all>>;
using ExtensionHandle = std::unique_ptr<X509_EXTENSION, OpenSslFree<X509_EXTENSION, X509_EXTENSION_free>>;

// Each OpenSSL call's success test goes through here; a failure throws with the name of the step.
void require(bool ok, const char* step)
{
    if (!ok)
        throw std::runtime_error(std::string("making the test certificate failed at ") + step);
}

// The certificate is both issuer and subject in the context, since it signs itself; -1 appends the
// extension after any that are already there.
void addExtension(X509* certificate, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    ExtensionHandle extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    require(extension != nullptr, "extension");
    require(X509_add_ext(certificate, extension.get(), -1) == 1, "add extension");
}

// The callback writes into a memory BIO, and the BIO's contents are copied into the string before
// the handle frees the BIO.
template <class Write>
std::string pem(Write write)
{
    BioHandle bio(BIO_new(BIO_s_mem()));
    require(bio && write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

} // namespace

TestCertificate makeLoopbackCertificate()
{
    KeyHandle key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    require(key != nullptr, "key");

    CertificateHandle certificate(X509_new());
    require(certificate != nullptr, "certificate");
    // Version numbers count from zero, so 2 means X.509 v3, the version that extensions need.
    require(X509_set_version(certificate.get(), 2) == 1, "version");
    unsigned char serial[8];
    require(RAND_bytes(serial, sizeof serial) == 1, "serial");
    // Clearing the top bit keeps the serial a positive integer.
    serial[0] &= 0x7f;
    BIGNUM* number = BN_bin2bn(serial, sizeof serial, nullptr);
    require(number && BN_to_ASN1_INTEGER(number, X509_get_serialNumber(certificate.get())), "serial number");
    BN_free(number);
    require(X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600) != nullptr, "not before");
    require(X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600) != nullptr, "not after");
    require(X509_set_pubkey(certificate.get(), key.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(certificate.get());
    require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0) == 1,
        "name");
    // The issuer is set to the subject's own name, which makes the certificate self-signed.
    require(X509_set_issuer_name(certificate.get(), name) == 1, "issuer");
    addExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "signature");

    TestCertificate result;
    result.certificatePem = pem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate.get()); });
    // No cipher and no password are given, so the key's PEM is unencrypted.
    result.privateKeyPem = pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return result;
}

} // namespace pellowmar::test
