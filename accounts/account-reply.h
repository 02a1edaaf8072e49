#pragma once
#include "base/json-fwd.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// One sign-in method linked to the account.
struct AccountIdentity {
    std::string provider; // "apple" or "google"
    double linkedAt = 0;

    static AccountIdentity fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const AccountIdentity&) const = default;
};

// One passkey registered for the account.
struct AccountPasskey {
    std::string id;       // the credential identifier the service knows it by
    double createdAt = 0; // milliseconds since 1970-01-01 00:00:00 UTC

    static AccountPasskey fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const AccountPasskey&) const = default;
};

// The signed-in account as the service reports it; the app never edits it.
struct PellowmarAccount {
    std::string accountId;
    std::vector<AccountIdentity> identities; // in the service's order
    std::vector<AccountPasskey> passkeys;    // in the service's order
    double createdAt = 0;

    static PellowmarAccount fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const PellowmarAccount&) const = default;
};

// The one shape of every answer of the account service, success or failure.
// Every field is optional; each caller reads the few it needs. A started
// transaction is kept as the whole reply that started it.
struct AccountReply {
    // Which sign-in provider the user used in a transaction.
    struct ProviderIdentity {
        std::string provider;

        static ProviderIdentity fromJson(const Json& json);
        Json toJson() const;
        bool operator==(const ProviderIdentity&) const = default;
    };

    std::optional<PellowmarAccount> account;
    std::optional<std::string> sessionToken;
    std::optional<double> expiresAt; // milliseconds since 1970
    std::optional<std::map<std::string, bool>> providers;
    std::optional<std::string> status;
    std::optional<std::string> type;
    std::optional<std::string> purpose;
    std::optional<std::string> error;
    std::optional<std::int64_t> retryAfter;
    std::optional<std::string> ownerSecret;
    std::optional<std::string> transactionId;
    std::optional<std::string> authorizationURL;
    std::optional<std::string> proof;
    std::optional<bool> returning;
    std::optional<ProviderIdentity> identity;

    // Keys are matched exactly; unknown keys are ignored; a missing key and null
    // both leave the field absent; a present value of the wrong type fails the
    // whole envelope with JsonError.
    static AccountReply fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const AccountReply&) const = default;
};

// Decodes a reply body. No value when it is not JSON or not an envelope.
std::optional<AccountReply> decodeAccountReply(std::string_view body);

} // namespace pellowmar
