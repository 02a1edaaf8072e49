#pragma once
#include <string_view>

namespace pellowmar {

// Whether `signatureBase64` is the Ed25519 signature of `message` by the key
// whose 32 raw bytes `publicKeyBase64` encodes. A malformed key or signature
// never verifies.
bool verifyEd25519(std::string_view publicKeyBase64, std::string_view message, std::string_view signatureBase64);

} // namespace pellowmar
