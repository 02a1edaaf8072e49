// Session restore, refresh, sign-out and the retirement of signed-out tokens.
#include "accounts/account-credentials.h"
#include "accounts/account-store.h"
#include "base/async-worker.h"

#include <algorithm>
#include <vector>

namespace pellowmar {

namespace {

const std::string sessionItem(AccountCredentials::sessionKey);
const std::string revocationsItem(AccountCredentials::revocationsKey);

// An item of the keychain, read on a worker thread: the read may wait for an
// unlock prompt, which the main thread must not.
QCoro::Task<std::optional<Bytes>> readItem(
    std::shared_ptr<AccountCredentials> credentials, std::string key, CancellationToken cancel)
{
    auto work = [credentials = std::move(credentials), key = std::move(key)](const CancellationToken& stop) {
        return credentials->data(key, stop);
    };
    co_return co_await runOnWorker(std::move(cancel), std::move(work));
}

} // namespace

QCoro::Task<> AccountStore::readStoredToken(const Guard& guard, CancellationToken cancel)
{
    const std::optional<Bytes> bytes = co_await readItem(credentials_, sessionItem, cancel);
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
    // Works on copies of the client and the credentials only, so it may run
    // on after the store (and keep retiring tokens) without touching it.
    const AccountAPI api = api_;
    const std::shared_ptr<AccountCredentials> credentials = credentials_;
    std::vector<std::string> pending;
    try {
        // Off the main thread, like the session: at a launch the list may be
        // the first item to need the keyring unlocked. Once it was read, the
        // rewrites below find the keyring open.
        auto list = revocationsFromBytes(co_await readItem(credentials, revocationsItem, cancel));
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
        // Another flush or a sign-out may have changed the list meanwhile.
        try {
            auto current = revocationsFromBytes(credentials->data(revocationsItem));
            if (!current)
                continue;
            std::erase(*current, revoked);
            credentials->setRevocations(*current);
        } catch (const AccountFailure&) {
        }
    }
}

void AccountStore::signOut()
{
    if (task_)
        task_->cancel();
    task_.reset();
    revision_ = Uuid::random();
    busy_ = false;
    try {
        auto list = revocationsFromBytes(credentials_->data(revocationsItem));
        if (!list)
            throwAccountFailure(accountCode::keychainUnavailable);
        if (token_)
            list->push_back(*token_);
        // The order of the stored list means nothing; each token once.
        std::vector<std::string> unique;
        for (std::string& revoked : *list) {
            if (std::find(unique.begin(), unique.end(), revoked) == unique.end())
                unique.push_back(std::move(revoked));
        }
        credentials_->setRevocations(unique);
        credentials_->setSession(std::nullopt);
    } catch (const AccountFailure& failure) {
        showFailure(failure);
        return;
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
