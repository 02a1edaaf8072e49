#pragma once
#include "accounts/account-credentials.h"
#include "platform/secret-service.h"

#include <string>

namespace pellowmar {

// The account credentials in the desktop's secret service: generic secrets of
// one service name ("dev.pellowmar.account"), one per key, in the user's login
// keyring. Every failure of the service, other than a missing item, is
// "KEYCHAIN_UNAVAILABLE", told apart by whether no keyring service runs or the
// keyring kept the items locked; the service's own message goes to the log.
class KeychainAccountCredentials : public AccountCredentials {
public:
    static constexpr std::string_view defaultService = "dev.pellowmar.account";

    // `answerTime` bounds each call, the user's answer to an unlock prompt
    // included.
    explicit KeychainAccountCredentials(std::string service = std::string(defaultService),
        std::chrono::milliseconds answerTime = SecretServiceItems::defaultAnswerTime);

    const std::string& service() const { return items_.service(); }

    using AccountCredentials::data;
    using AccountCredentials::set;
    std::optional<Bytes> data(const std::string& key, const CancellationToken& stop) override;
    void set(const std::optional<Bytes>& bytes, const std::string& key, const CancellationToken& stop) override;

private:
    SecretServiceItems items_;
};

} // namespace pellowmar
