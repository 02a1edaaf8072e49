// Passkeys: sign-in and registration on the service's passkey page, removal
// after a reauthentication.
#include "accounts/account-store.h"

namespace pellowmar {

QCoro::Task<> AccountStore::startPasskey(bool registerPasskey, AuthorizationHandler authorization, CancellationToken cancel)
{
    const Guard guard(this, cancel);
    AccountBody body { { "purpose", std::string(registerPasskey ? "register" : "login") } };
    if (proof_)
        body["proof"] = *proof_;
    std::optional<AccountReply> started;
    bool needsProof = false;
    try {
        started = co_await api_.send("/v1/passkey/start", std::move(body), token_, cancel);
    } catch (const AccountFailure& failure) {
        if (!registerPasskey || failure.code() != accountCode::proofInvalid)
            throw;
        needsProof = true;
    }
    guard.check();
    if (needsProof) {
        // Not a failure for the user: adding a passkey is a sensitive action,
        // and the service asks for the owner to confirm who they are first.
        sensitiveAction_ = "passkey-add";
        page_ = Page::reauth;
        emit changed();
        co_return;
    }
    transaction_ = *started;
    emit changed();
    co_await openAuthorization(*started, std::move(authorization), cancel);
    guard.check();
    co_await pollTransaction(*started, false, cancel);
}

QCoro::Task<> AccountStore::removePasskey(CancellationToken cancel)
{
    const Guard guard(this, cancel);
    AccountBody body {
        { "proof", proof_.value_or(std::string()) },
        { "credentialId", credentialId_.value_or(std::string()) },
        { "confirm", true },
    };
    const AccountReply reply = co_await api_.send("/v1/passkey/remove", std::move(body), token_, cancel);
    guard.check();
    account_ = reply.account;
    resetFlow();
}

} // namespace pellowmar
