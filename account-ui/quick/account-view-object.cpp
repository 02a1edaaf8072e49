/*
 * Exposes one AccountStore to QML and to the model through AccountHooks. Its properties and hook
 * methods read the store directly, and its changed signal re-emits the store's. Account pages get
 * the callback links, a URL opener that fails when none is set, and the privacy page derived from
 * the site origin.
 */
#include "account-ui/quick/account-view-object.h"

#include "accounts/account-store.h"

namespace pellowmar {

AccountViewObject::AccountViewObject(
    AccountStore& store, CallbackLinks& links, std::string siteOrigin, UrlOpener openUrl, QObject* parent)
    : QObject(parent)
    , store_(store)
    , links_(links)
    , siteOrigin_(std::move(siteOrigin))
    , openUrl_(std::move(openUrl))
{
    // Each store change re-emits changed, so the three properties and every bound page controller
    // refresh.
    connect(&store_, &AccountStore::changed, this, &AccountViewObject::changed);
}

bool AccountViewObject::openUrl(const std::string& url) const
{
    // An empty opener counts as a failure to open.
    return openUrl_ && openUrl_(url);
}

std::optional<std::string> AccountViewObject::privacyURL(UILanguage language) const
{
    return accountPrivacyURL(siteOrigin_, language);
}

AccountPageInputs AccountViewObject::pageInputs(AccountSection section) const
{
    return AccountPageInputs::of(store_, section);
}

bool AccountViewObject::signedIn() const { return store_.account().has_value(); }
bool AccountViewObject::onMainPage() const { return store_.page() == AccountStore::Page::account; }
bool AccountViewObject::busy() const { return store_.busy(); }
void AccountViewObject::cancelFlow() { store_.cancelFlow(); }
QObject* AccountViewObject::viewObject() const { return const_cast<AccountViewObject*>(this); }
bool AccountViewObject::hasCredential() const { return store_.hasCredential(); }
void AccountViewObject::signOut() { store_.signOut(); }

} // namespace pellowmar
