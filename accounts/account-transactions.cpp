// Sign-in and link transactions: start, web sign-in and its returning link, the
// status query with its dispatch, and the finish.
#include "accounts/account-store.h"
#include "base/url-components.h"

namespace pellowmar {

namespace {

// The handoff of the service's return link for this transaction, or none when
// the link is anything else. A link reaches the app from any local program, so
// every part is compared exactly and each item must be there exactly once.
std::optional<std::string> returnedHandoff(const std::optional<std::string>& link, const AccountReply& transaction)
{
    // With no returned link or no transaction id there is nothing to match, so the caller treats
    // the sign-in as failed with stateInvalid.
    if (!link || !transaction.transactionId)
        return std::nullopt;
    const auto url = parseUrlComponents(*link);
    if (!url || url->scheme != "pellowmar" || url->host != "account" || url->path != "/return")
        return std::nullopt;
    // queryItemsNamed yields every item of that name; a repeated "transaction" item gives a size
    // of 2 and is refused, so neither copy gets to win.
    const auto transactions = url->queryItemsNamed("transaction");
    if (transactions.size() != 1 || transactions.front().value != transaction.transactionId)
        return std::nullopt;
    const auto handoffs = url->queryItemsNamed("handoff");
    // An item present without a value, or with an empty value, is refused just like a missing one.
    if (handoffs.size() != 1 || !handoffs.front().value || handoffs.front().value->empty())
        return std::nullopt;
    return handoffs.front().value;
}

} // namespace

QCoro::Task<> AccountStore::signIn(std::string provider, bool link, AuthorizationHandler authorization, CancellationToken cancel)
{
    // Every await below is followed by guard.check() before any member is touched.
    const Guard guard(this, cancel);
    AccountBody body { { "provider", provider }, { "purpose", std::string(link ? "link" : "login") } };
    const AccountReply started = co_await api_.send("/v1/oauth/start", std::move(body), token_, cancel);
    guard.check();
    // Stored and announced before the web step, because finishTransaction later reads transaction_
    // rather than the reply passed along.
    transaction_ = started;
    emit changed();
    co_await openAuthorization(started, std::move(authorization), cancel);
    guard.check();
    co_await pollTransaction(started, false, cancel);
}

QCoro::Task<> AccountStore::openAuthorization(AccountReply transaction, AuthorizationHandler authorization, CancellationToken cancel)
{
    const Guard guard(this, cancel);
    const std::optional<std::string> link = co_await authorization(transaction, cancel);
    guard.check();
    const auto handoff = returnedHandoff(link, transaction);
    if (!handoff)
        throwAccountFailure(accountCode::stateInvalid);
    // Keyed by transaction id; a second handoff for the same id replaces the first.
    handoffs_[*transaction.transactionId] = *handoff;
}

QCoro::Task<> AccountStore::pollTransaction(AccountReply transaction, bool reauth, CancellationToken cancel)
{
    const Guard guard(this, cancel);
    const AccountReply status = co_await api_.send("/v1/transaction/status", transactionParameters(transaction), token_, cancel);
    guard.check();
    // Anything but verified or finished ends the flow: "cancelled" becomes providerCancelled, and
    // any other status becomes the service's error code, or transactionExpired when none came.
    if (status.status != "verified" && status.status != "finished") {
        if (status.status == "cancelled")
            throwAccountFailure(accountCode::providerCancelled);
        throw AccountFailure(status.error.value_or(std::string(accountCode::transactionExpired)));
    }
    // A reauth poll neither records the identity nor changes the page; it hands straight to
    // finishReauth.
    if (reauth) {
        co_await finishReauth(std::move(transaction), cancel);
        co_return;
    }
    providerIdentity_ = status.identity;
    emit changed();
    // Example: status "verified", type not passkey, returning true and an account already signed
    // in skips login; purpose "login" then lands on providerChoice, while purpose "link" asks for
    // reauth.
    if (status.type == "passkey" || status.status == "finished" || (status.returning == true && !account_)) {
        co_await finishTransaction("login", cancel);
    } else if (status.purpose == "link") {
        // Linking changes the signed-in account: its owner confirms who they
        // are first.
        sensitiveAction_ = "link";
        page_ = Page::reauth;
        emit changed();
    } else {
        page_ = Page::providerChoice;
        emit changed();
    }
}

QCoro::Task<> AccountStore::finishTransaction(std::string action, CancellationToken cancel)
{
    // Without a started transaction there is nothing to finish, so this returns quietly rather
    // than failing.
    if (!transaction_)
        co_return;
    const Guard guard(this, cancel);
    AccountBody body = transactionParameters(*transaction_);
    body["action"] = std::move(action);
    body["confirm"] = true;
    if (proof_)
        body["proof"] = *proof_;
    const AccountReply reply = co_await api_.send("/v1/transaction/finish", std::move(body), token_, cancel);
    guard.check();
    // A session token takes precedence over the status, and the flow resets only after
    // adoptSession has completed.
    if (reply.sessionToken) {
        co_await adoptSession(reply, cancel);
        resetFlow();
    } else if (reply.status == "linked" || reply.status == "passkey-added") {
        account_ = reply.account;
        resetFlow();
    } else {
        // Any other reply, such as a status other than those two with no session token, is treated
        // as invalid.
        throwAccountFailure(accountCode::invalidResponse);
    }
}

QCoro::Task<> AccountStore::confirmChoice(bool link, CancellationToken cancel)
{
    // Only "link" or "create" come from here; "login" is sent only by pollTransaction.
    return finishTransaction(link ? "link" : "create", std::move(cancel));
}

} // namespace pellowmar
