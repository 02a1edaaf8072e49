/*
 * Adapts an AccountStore to QML: setStore takes the object the page passes, relays the store's
 * changed signal as its own, and each read answers false while no store is set or once the store
 * is gone.
 */
#include "flow-ui/quick/account-status.h"

#include "accounts/account-store.h"

namespace pellowmar {

QObject* AccountStatus::store() const
{
    return store_.data();
}

void AccountStatus::setStore(QObject* store)
{
    // Any object that is not an AccountStore counts as no store; setting the current store again
    // returns without emitting.
    auto* accounts = qobject_cast<AccountStore*>(store);
    if (accounts == store_)
        return;
    disconnect(connection_);
    store_ = accounts;
    if (accounts)
        connection_ = connect(accounts, &AccountStore::changed, this, &AccountStatus::changed);
    emit changed();
}

bool AccountStatus::signedIn() const
{
    return store_ && store_->account().has_value();
}

bool AccountStatus::known() const
{
    return store_ && (store_->account().has_value() || store_->hasCredential());
}

bool AccountStatus::busy() const
{
    return store_ && store_->busy();
}

void AccountStatus::signOut()
{
    if (store_)
        store_->signOut();
}

} // namespace pellowmar
