// Reauthentication before a sensitive action, and the query of an outcome the
// app did not learn.
#include "accounts/account-store.h"

namespace pellowmar {

// Runs directly rather than through perform, so it is ignored while an operation or a sign-out is
// under way. It clears the shown failure so the reauthentication page opens without a failure left
// from before.
void AccountStore::requestSensitiveAction(std::string action, std::optional<std::string> credentialId)
{
    if (busy())
        return;
    // A proof never serves another action than the one it was given for.
    proof_.reset();
    sensitiveAction_ = std::move(action);
    credentialId_ = std::move(credentialId);
    failure_.reset();
    page_ = Page::reauth;
    emit changed();
}

QCoro::Task<> AccountStore::startReauth(std::string provider, AuthorizationHandler authorization, CancellationToken cancel)
{
    // Guards against a call before requestSensitiveAction: without an action the service could not
    // be told what the proof is for.
    if (!sensitiveAction_)
        throwAccountFailure(accountCode::invalidResponse);
    AccountBody body { { "purpose", std::string("reauth") }, { "action", *sensitiveAction_ } };
    if (credentialId_)
        body["credentialId"] = *credentialId_;
    // A link reauthentication names the pending link transaction and its owner secret, so the
    // service can tie the proof to that transaction.
    if (sensitiveAction_ == "link" && transaction_) {
        if (transaction_->transactionId)
            body["targetTransactionId"] = *transaction_->transactionId;
        if (transaction_->ownerSecret)
            body["targetOwnerSecret"] = *transaction_->ownerSecret;
    }
    // "passkey" selects the passkey endpoint and sends no provider key; "google" goes to
    // /v1/oauth/start with provider "google".
    const bool passkey = provider == "passkey";
    if (!passkey)
        body["provider"] = provider;

    const Guard guard(this, cancel);
    const AccountReply started = co_await api_.send(passkey ? "/v1/passkey/start" : "/v1/oauth/start", std::move(body), token_, cancel);
    guard.check();
    // Stored before the web sign-in, so recheckOutcome can poll it and cancelFlow can cancel it if
    // the sign-in's answer never arrives.
    reauthTransaction_ = started;
    co_await openAuthorization(started, std::move(authorization), cancel);
    guard.check();
    co_await pollTransaction(started, true, cancel);
}

QCoro::Task<> AccountStore::finishReauth(AccountReply reauthTransaction, CancellationToken cancel)
{
    const Guard guard(this, cancel);
    const AccountReply reply = co_await api_.send("/v1/transaction/finish", transactionParameters(reauthTransaction), token_, cancel);
    guard.check();
    // A finish reply without a proof is a failure, and the sensitive action stays set.
    if (!reply.proof)
        throwAccountFailure(accountCode::invalidResponse);
    proof_ = reply.proof;
    reauthTransaction_.reset();
    emit changed();
    if (sensitiveAction_ == "link")
        page_ = Page::linkConfirm;
    else if (sensitiveAction_ == "delete")
        page_ = Page::deleteConfirm;
    else if (sensitiveAction_ == "passkey-remove")
        page_ = Page::passkeyRemoveConfirm;
    else if (sensitiveAction_ == "passkey-add")
        page_ = Page::account; // the user adds the passkey again, now with the proof
    else
        throwAccountFailure(accountCode::invalidResponse);
    emit changed();
}

QCoro::Task<> AccountStore::recheckOutcome(CancellationToken cancel)
{
    const Guard guard(this, cancel);
    // A held proof for a deletion or passkey removal is asked about first, then a pending
    // reauthentication, then a pending transaction; with none of these, nothing happens.
    if (proof_ && sensitiveAction_ == "delete") {
        // Asked without the session: it may have ended with the account.
        AccountBody body { { "proof", *proof_ } };
        const AccountReply reply = co_await api_.send("/v1/account/delete/status", std::move(body), std::nullopt, cancel);
        guard.check();
        if (reply.status == "deleted")
            co_await finishAccountDeletion(cancel);
    } else if (proof_ && sensitiveAction_ == "passkey-remove") {
        AccountBody body { { "proof", *proof_ }, { "credentialId", credentialId_.value_or(std::string()) } };
        const AccountReply reply = co_await api_.send("/v1/passkey/remove/status", std::move(body), token_, cancel);
        guard.check();
        // Only "passkey-removed" ends the flow; any other status leaves the proof and the
        // confirmation page in place, so the outcome can be asked for again.
        if (reply.status == "passkey-removed") {
            account_ = reply.account;
            resetFlow();
        }
    } else if (reauthTransaction_) {
        co_await pollTransaction(*reauthTransaction_, true, cancel);
    } else if (transaction_) {
        co_await pollTransaction(*transaction_, false, cancel);
    }
}

} // namespace pellowmar
