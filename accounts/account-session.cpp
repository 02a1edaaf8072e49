// Session restore, refresh, sign-out and the retirement of signed-out tokens.
#include "accounts/account-credentials.h"
#include "accounts/account-store.h"
#include "accounts/credential-queue.h"

#include <algorithm>
#include <vector>

namespace pellowmar {

namespace {

const std::string sessionItem(AccountCredentials::sessionKey);
const std::string revocationsItem(AccountCredentials::revocationsKey);

// An item of the keychain, read on the keychain's thread: the read may wait
// for an unlock prompt, which the main thread must not.
QCoro::Task<std::optional<Bytes>> readItem(
    std::shared_ptr<CredentialQueue> keychain, std::string key, CancellationToken cancel)
{
    auto work = [key = std::move(key)](AccountCredentials& credentials, const CancellationToken& stop) {
        return credentials.data(key, stop);
    };
    co_return co_await keychain->run(std::move(cancel), std::move(work));
}

// Takes a token the service retired off the stored list, as the list is now:
// another flush or a sign-out may have changed it meanwhile.
void dropRetired(AccountCredentials& credentials, const std::string& retired, const CancellationToken& stop)
{
    auto current = revocationsFromBytes(credentials.data(revocationsItem, stop));
    if (!current)
        return;
    std::erase(*current, retired);
    credentials.setRevocations(*current, stop);
}

// The sign-out's keychain steps: the session token joins the tokens to
// retire, then the session item goes. The stored token joins too: a sign-in
// whose write was under way when the sign-out came is retired with it.
void moveSessionToRevocations(
    AccountCredentials& credentials, const std::optional<std::string>& held, const CancellationToken& stop)
{
    auto list = revocationsFromBytes(credentials.data(revocationsItem, stop));
    if (!list)
        throwAccountFailure(accountCode::keychainUnavailable);
    if (held)
        list->push_back(*held);
    if (const auto stored = sessionTokenFromBytes(credentials.data(sessionItem, stop)))
        list->push_back(*stored);
    // The order of the stored list means nothing; each token once.
    std::vector<std::string> unique;
    for (std::string& revoked : *list) {
        if (std::find(unique.begin(), unique.end(), revoked) == unique.end())
            unique.push_back(std::move(revoked));
    }
    credentials.setRevocations(unique, stop);
    credentials.setSession(std::nullopt, stop);
}

} // namespace

QCoro::Task<> AccountStore::readStoredToken(const Guard& guard, CancellationToken cancel)
{
    const std::optional<Bytes> bytes = co_await readItem(keychain_, sessionItem, cancel);
    guard.check();
    token_ = sessionTokenFromBytes(bytes);
    hasCredential_ = token_.has_value();
    emit changed();
}

QCoro::Task<> AccountStore::loadStoredSession(CancellationToken cancel)
{
    const Guard guard(this, cancel);
    try {
        co_await readStoredToken(guard, cancel);
    } catch (const AccountFailure& failure) {
        guard.check();
        showFailure(failure);
    }
}

QCoro::Task<> AccountStore::restore(CancellationToken cancel)
{
    const Guard guard(this, cancel);
    co_await readStoredToken(guard, cancel);
    const AccountReply configuration = co_await api_.send("/v1/config", std::nullopt, std::nullopt, cancel);
    guard.check();
    providers_ = configuration.providers.value_or(std::map<std::string, bool> {});
    emit changed();
    co_await flushRevocations(cancel);
    guard.check();
    if (token_)
        co_await refreshAccount(cancel);
}

QCoro::Task<> AccountStore::refreshAccount(CancellationToken cancel)
{
    if (!token_) {
        account_.reset();
        emit changed();
        co_return;
    }
    const Guard guard(this, cancel);
    const AccountReply reply = co_await api_.send("/v1/session", std::nullopt, token_, cancel);
    guard.check();
    account_ = reply.account;
    emit changed();
}

QCoro::Task<> AccountStore::flushRevocations(CancellationToken cancel)
{
    // Works on copies of the client and the keychain queue only, so it may
    // run on after the store (and keep retiring tokens) without touching it.
    const AccountAPI api = api_;
    const std::shared_ptr<CredentialQueue> keychain = keychain_;
    std::vector<std::string> pending;
    try {
        // At a launch the list may be the first item to need the keyring
        // unlocked.
        auto list = revocationsFromBytes(co_await readItem(keychain, revocationsItem, cancel));
        if (!list)
            co_return;
        pending = std::move(*list);
    } catch (const AccountFailure&) {
        co_return;
    } catch (const CancelledError&) {
        co_return;
    }
    for (const std::string& revoked : pending) {
        try {
            co_await api.send("/v1/logout", AccountBody {}, revoked, cancel);
        } catch (const AccountFailure&) {
            continue; // refused or unreachable: it stays for the next run
        } catch (const CancelledError&) {
            co_return;
        }
        auto drop = [revoked](AccountCredentials& credentials, const CancellationToken& stop) {
            dropRetired(credentials, revoked, stop);
        };
        try {
            co_await keychain->run(cancel, std::move(drop));
        } catch (const AccountFailure&) {
        } catch (const CancelledError&) {
            co_return;
        }
    }
}

void AccountStore::signOut()
{
    // One at a time: the sign-out under way answers this one too.
    if (signingOut_)
        return;
    if (task_)
        task_->cancel();
    task_.reset();
    revision_ = Uuid::random();
    busy_ = false;
    signingOut_ = true;
    emit changed();
    // Not awaited: it ends when the keychain answers, or with the store.
    finishSignOut(token_);
}

QCoro::Task<> AccountStore::finishSignOut(std::optional<std::string> held)
{
    QPointer<AccountStore> self(this);
    std::optional<AccountFailure> refused;
    auto work = [held](AccountCredentials& credentials, const CancellationToken& stop) {
        moveSessionToRevocations(credentials, held, stop);
    };
    try {
        co_await keychain_->run(lifetime_.token(), std::move(work));
    } catch (const AccountFailure& failure) {
        refused = failure;
    } catch (const CancelledError&) {
        co_return; // the store is gone
    }
    if (!self)
        co_return;
    signingOut_ = false;
    if (refused) {
        showFailure(*refused);
        co_return;
    }
    token_.reset();
    hasCredential_ = false;
    account_.reset();
    resetFlow();
    failure_.reset();
    emit changed();
    // Not awaited: the flush ends on its own, or with the store.
    flushRevocations(lifetime_.token());
}

} // namespace pellowmar
