#include "platform/crypto-library-exit.h"

#include <openssl/crypto.h>

namespace pellowmar {

void keepCryptoLibraryUntilProcessEnd()
{
    // Only the first initialisation decides whether the exit handler is
    // registered, so this must come before Qt loads its TLS backend. Qt's
    // backend uses the same shared library, so it shares the decision.
    OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
}

} // namespace pellowmar
