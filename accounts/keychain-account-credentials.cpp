#include "accounts/keychain-account-credentials.h"

#include "accounts/account-failure.h"

namespace pellowmar {

KeychainAccountCredentials::KeychainAccountCredentials(std::string service)
    : items_(std::move(service))
{
}

std::optional<Bytes> KeychainAccountCredentials::data(const std::string& key)
{
    try {
        return items_.read(key);
    } catch (const SecretServiceError&) {
        throwAccountFailure(accountCode::keychainUnavailable);
    }
}

void KeychainAccountCredentials::set(const std::optional<Bytes>& bytes, const std::string& key)
{
    try {
        if (bytes)
            items_.write(key, *bytes);
        else
            items_.remove(key);
    } catch (const SecretServiceError&) {
        throwAccountFailure(accountCode::keychainUnavailable);
    }
}

} // namespace pellowmar
