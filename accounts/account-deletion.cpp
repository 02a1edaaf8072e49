// Account deletion and the local clean-up once the service confirms it.
#include "accounts/account-credentials.h"
#include "accounts/account-store.h"

namespace pellowmar {

namespace {

// The failures after which the account may be gone although the deletion was
// not confirmed: the reply was lost, the session ended with the account, or
// the proof was spent by a deletion that succeeded.
bool mayHaveBeenDeleted(const AccountFailure& failure)
{
    return failure.code() == accountCode::networkUnknown || failure.code() == accountCode::sessionExpired
        || failure.code() == accountCode::proofInvalid;
}

} // namespace

QCoro::Task<> AccountStore::deleteAccount(CancellationToken cancel)
{
    const Guard guard(this, cancel);
    const std::string proof = proof_.value_or(std::string());
    AccountBody deletion { { "proof", proof }, { "confirm", true } };
    AccountBody query { { "proof", proof } };
    std::optional<AccountReply> reply;
    try {
        reply = co_await api_.send("/v1/account/delete", std::move(deletion), token_, cancel);
    } catch (const AccountFailure& failure) {
        if (!mayHaveBeenDeleted(failure))
            throw;
    }
    if (!reply) {
        // Asked without the session, and its own failure replaces the first.
        reply = co_await api_.send("/v1/account/delete/status", std::move(query), std::nullopt, cancel);
    }
    guard.check();
    if (reply->status != "deleted")
        throwAccountFailure(accountCode::networkUnknown);
    co_await finishAccountDeletion(cancel);
}

QCoro::Task<> AccountStore::finishAccountDeletion(CancellationToken cancel)
{
    co_await deleteStoredSession(std::move(cancel));
    token_.reset();
    hasCredential_ = false;
    account_.reset();
    resetFlow();
}

} // namespace pellowmar
