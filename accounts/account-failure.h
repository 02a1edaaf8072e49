#pragma once
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// Why the credential store refused ("KEYCHAIN_UNAVAILABLE"); the user needs a
// different remedy for each.
enum class KeychainProblem {
    locked,    // the keyring stayed locked, the user refused its unlock, or access was denied
    noService, // no keyring service runs on the desktop
};

// The one error of the account subsystem: an upper-case code, raised by the app
// itself or copied from a failure reply of the account service, and the seconds
// after which the service lets a refused request be tried again. A cancelled
// operation is no AccountFailure: it travels as CancelledError.
//
// The account page picks the text it shows by the code (and, for the
// credential store, its problem), so the failure carries no text of its own;
// `what()` is the code.
class AccountFailure : public std::exception {
public:
    explicit AccountFailure(std::string code, std::optional<std::int64_t> retryAfter = std::nullopt)
        : code_(std::move(code))
        , retryAfter_(retryAfter)
    {
    }

    // "KEYCHAIN_UNAVAILABLE" for that problem.
    static AccountFailure keychain(KeychainProblem problem);

    const std::string& code() const { return code_; }
    std::optional<std::int64_t> retryAfter() const { return retryAfter_; }
    // Set on the credential store's failures only.
    std::optional<KeychainProblem> keychainProblem() const { return keychainProblem_; }
    const char* what() const noexcept override { return code_.c_str(); }

    bool operator==(const AccountFailure& other) const
    {
        return code_ == other.code_ && retryAfter_ == other.retryAfter_ && keychainProblem_ == other.keychainProblem_;
    }

private:
    std::string code_;
    std::optional<std::int64_t> retryAfter_;
    std::optional<KeychainProblem> keychainProblem_;
};

// The codes the app raises or acts on; the service may send others.
namespace accountCode {
inline constexpr std::string_view notConfigured = "NOT_CONFIGURED";
inline constexpr std::string_view networkUnknown = "NETWORK_UNKNOWN";
inline constexpr std::string_view invalidResponse = "INVALID_RESPONSE";
inline constexpr std::string_view keychainUnavailable = "KEYCHAIN_UNAVAILABLE";
inline constexpr std::string_view stateInvalid = "STATE_INVALID";
inline constexpr std::string_view providerCancelled = "PROVIDER_CANCELLED";
inline constexpr std::string_view providerUnavailable = "PROVIDER_UNAVAILABLE";
inline constexpr std::string_view transactionExpired = "TRANSACTION_EXPIRED";
inline constexpr std::string_view proofInvalid = "PROOF_INVALID";
inline constexpr std::string_view sessionExpired = "SESSION_EXPIRED";
inline constexpr std::string_view accountChanged = "ACCOUNT_CHANGED";
inline constexpr std::string_view accountDeleted = "ACCOUNT_DELETED";
inline constexpr std::string_view rateLimited = "RATE_LIMITED";
inline constexpr std::string_view identityConflict = "IDENTITY_CONFLICT";
inline constexpr std::string_view providerAlreadyLinked = "PROVIDER_ALREADY_LINKED";
inline constexpr std::string_view accountMismatch = "ACCOUNT_MISMATCH";
inline constexpr std::string_view passkeyRejected = "PASSKEY_REJECTED";

// The codes after which the service no longer accepts the session token.
inline bool endsSession(std::string_view code)
{
    return code == sessionExpired || code == accountChanged || code == accountDeleted;
}
} // namespace accountCode

inline AccountFailure AccountFailure::keychain(KeychainProblem problem)
{
    AccountFailure failure { std::string(accountCode::keychainUnavailable) };
    failure.keychainProblem_ = problem;
    return failure;
}

// Shorthand for raising a failure the app itself detects (never with a retry
// time).
[[noreturn]] inline void throwAccountFailure(std::string_view code)
{
    throw AccountFailure(std::string(code));
}

} // namespace pellowmar
