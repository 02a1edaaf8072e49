/*
 * Adapts secret-service items to the AccountCredentials interface, turning each SecretServiceError
 * into a keychain AccountFailure after logging its message.
 */
#include "accounts/keychain-account-credentials.h"

#include "accounts/account-failure.h"

#include <QLoggingCategory>

namespace pellowmar {

namespace {

Q_LOGGING_CATEGORY(keychainLog, "pellowmar.account.keychain")

// The user sees what to do about it; the service's own words go to the log.
[[noreturn]] void refuse(const SecretServiceError& error)
{
    qCWarning(keychainLog).noquote() << error.what();
    // Only a missing service maps to noService; every other problem is reported as locked.
    throw AccountFailure::keychain(
        error.problem() == SecretServiceProblem::noService ? KeychainProblem::noService : KeychainProblem::locked);
}

} // namespace

KeychainAccountCredentials::KeychainAccountCredentials(std::string service, std::chrono::milliseconds answerTime)
    : items_(std::move(service), answerTime)
{
}

std::optional<Bytes> KeychainAccountCredentials::data(const std::string& key, const CancellationToken& stop)
{
    try {
        return items_.read(key, stop);
    } catch (const SecretServiceError& error) {
        // refuse never returns, so no value is needed after the catch.
        refuse(error);
    }
}

void KeychainAccountCredentials::set(
    const std::optional<Bytes>& bytes, const std::string& key, const CancellationToken& stop)
{
    try {
        // An absent value removes the item instead of writing an empty one.
        if (bytes)
            items_.write(key, *bytes, stop);
        else
            items_.remove(key, stop);
    } catch (const SecretServiceError& error) {
        refuse(error);
    }
}

} // namespace pellowmar
