#pragma once
#include <string>

namespace pellowmar::test {

// A certificate and its private key, both PEM.
struct TestCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

// A fresh self-signed certificate for 127.0.0.1 (and "localhost") with a new
// P-256 key, valid from an hour ago for a day: what a loopback HTTPS fake
// serves and what its test trusts. Nothing is written to disk.
TestCertificate makeLoopbackCertificate();

} // namespace pellowmar::test
