/*
 * Backs one account page in QML. It turns the store's page inputs into the flat `state` map the
 * page binds to, and turns each control into a store operation. refresh rebuilds the map whenever
 * the account, section, language or the store's changed signal moves, and emits stateChanged only
 * when the map differs. Flows that need a web sign-in get a handler bound to one lazily made
 * AccountAuthorization. endAuthorization cancels that session's pending request, and setAccount
 * also drops the session, so a new account gets a fresh one.
 */
#include "account-ui/quick/account-page-controller.h"

#include "account-ui/quick/account-view-object.h"
#include "accounts/account-authorization.h"
#include "base/async-cancellation.h"

#include <QVariantList>

namespace pellowmar {

namespace {

// Maps each content value to the string QML compares against; a value outside the enumerators
// falls past the switch to the empty string.
const char* contentName(AccountContent content)
{
    switch (content) {
    case AccountContent::signedIn: return "signedIn";
    case AccountContent::credentialHeld: return "credentialHeld";
    case AccountContent::signedOut: return "signedOut";
    case AccountContent::providerChoice: return "providerChoice";
    case AccountContent::reauth: return "reauth";
    case AccountContent::linkConfirm: return "linkConfirm";
    case AccountContent::deleteConfirm: return "deleteConfirm";
    case AccountContent::passkeyRemoveConfirm: return "passkeyRemoveConfirm";
    }
    return "";
}

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The web sign-in of one transaction in a page's session. The session may go
// away while the sign-in waits; it then ends the wait with CancelledError.
QCoro::Task<std::optional<std::string>> browse(
    QPointer<AccountAuthorization> session, AccountReply transaction, std::string provider, CancellationToken cancel)
{
    // The session is guarded because setAccount can reset it while a store flow still holds this
    // handler; a null session then ends that flow as cancelled.
    if (!session)
        throw CancelledError();
    // The cancel token is passed on, so cancelling the store's flow also ends the wait in the
    // browser session.
    co_return co_await session->browser(std::move(transaction), std::move(provider), std::move(cancel));
}

} // namespace

AccountPageController::AccountPageController(QObject* parent)
    : QObject(parent)
{
    // With no account yet, the inputs are default ones, so the page has a content value before
    // `account` is bound.
    refresh();
}

AccountPageController::~AccountPageController()
{
    // Any web sign-in still pending is finished with CancelledError, so the flow awaiting it does
    // not wait on a session that is destroyed with this object.
    endAuthorization();
}

QObject* AccountPageController::account() const { return account_.data(); }

void AccountPageController::setAccount(QObject* account)
{
    // A QObject that is not an AccountViewObject casts to null, so setting one behaves like
    // clearing the account.
    auto* view = qobject_cast<AccountViewObject*>(account);
    if (view == account_)
        return;
    // The old session was built from the old account's links and opener. Its pending sign-in is
    // ended, then it is dropped, so authorization() builds a new one for the new account.
    endAuthorization();
    authorization_.reset();
    // Without this, the previous account's store would keep refreshing this page.
    disconnect(changed_);
    account_ = view;
    if (account_)
        changed_ = connect(account_, &AccountViewObject::changed, this, &AccountPageController::refresh);
    emit accountChanged();
    refresh();
}

QString AccountPageController::section() const
{
    return section_ == AccountSection::security ? QStringLiteral("security") : QStringLiteral("all");
}

void AccountPageController::setSection(const QString& section)
{
    const AccountSection value = section == QLatin1String("security") ? AccountSection::security : AccountSection::all;
    if (value == section_)
        return;
    section_ = value;
    emit sectionChanged();
    refresh();
}

void AccountPageController::setLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    emit languageChanged();
    refresh();
}

// Null without an account. Operations routed through perform are then dropped, even when their
// lambdas captured this null pointer.
AccountStore* AccountPageController::store() const { return account_ ? &account_->store() : nullptr; }

UILanguage AccountPageController::uiLanguage() const
{
    // An unknown language string falls back to English; for example, "xx" gives UILanguage::en.
    return UILanguage::fromRawValue(language_.toStdString()).value_or(UILanguage::en);
}

AccountAuthorization* AccountPageController::authorization()
{
    // Made only once an account is bound; without one this returns null, and handlers carry a null
    // session.
    if (!authorization_ && account_) {
        // The opener captures a guarded pointer, so a URL opened after the view object is gone
        // yields false instead of calling into it.
        QPointer<AccountViewObject> view = account_;
        authorization_ = std::make_unique<AccountAuthorization>(account_->links(),
            [view](const std::string& url) { return view && view->openUrl(url); });
    }
    return authorization_.get();
}

AccountStore::AuthorizationHandler AccountPageController::handler(std::string provider)
{
    // Made before perform runs, so the session exists when the store first calls the handler.
    QPointer<AccountAuthorization> session = authorization();
    return [session, provider](AccountReply transaction, CancellationToken cancel) {
        return browse(session, std::move(transaction), provider, std::move(cancel));
    };
}

void AccountPageController::endAuthorization()
{
    // Finishes only the request the session is now running, by its current id; with no session
    // made yet there is nothing to end.
    if (authorization_)
        authorization_->finish(authorization_->requestId(), std::make_exception_ptr(CancelledError()));
}

void AccountPageController::perform(bool clearFailure, AccountStore::Operation operation)
{
    // Without an account the operation is dropped. clearFailure goes to the store, which decides
    // from it whether a shown failure stays.
    if (AccountStore* s = store())
        s->perform(clearFailure, std::move(operation));
}

void AccountPageController::refresh()
{
    QVariantMap map;
    AccountPageInputs inputs;
    if (account_)
        inputs = account_->pageInputs(section_);
    // Set after pageInputs so the section always matches this controller, including for default
    // inputs.
    inputs.section = section_;
    const AccountPageState state = accountPageState(inputs);
    const UILanguage language = uiLanguage();
    map["failureText"] = state.failureText ? qs(*state.failureText) : QString();
    map["showsBusy"] = state.showsBusy;
    map["content"] = QString::fromLatin1(contentName(state.content));
    map["pillsEnabled"] = state.pillsEnabled;
    map["showsRecheck"] = state.showsRecheck;
    map["showsCancel"] = state.showsCancel;
    QVariantList methods;
    for (const auto& row : state.methods)
        methods.append(QVariantMap {{"provider", qs(row.provider)}, {"name", qs(row.name)}, {"linked", row.linked},
            {"linkTitle", qs(row.linkTitle)}, {"linkEnabled", row.linkEnabled}});
    map["methods"] = methods;
    QVariantList passkeys;
    for (const auto& row : state.passkeys)
        passkeys.append(QVariantMap {{"id", qs(row.id)}, {"date", qs(passkeyDateText(row.createdAt, language))}});
    map["passkeys"] = passkeys;
    map["addPasskeyEnabled"] = state.addPasskeyEnabled;
    map["showsSignOutPill"] = state.showsSignOutPill;
    map["appleEnabled"] = state.appleEnabled;
    map["googleEnabled"] = state.googleEnabled;
    map["passkeyEnabled"] = state.passkeyEnabled;
    QStringList reauth;
    for (const auto& provider : state.reauthButtons)
        reauth.append(qs(provider));
    map["reauthButtons"] = reauth;
    map["showsReauthPasskey"] = state.showsReauthPasskey;
    map["linkProviderName"] = qs(state.linkProviderName);
    // A privacy link without a website would be a relative address.
    map["showsPrivacy"] = account_ && account_->privacyURL(language).has_value();
    // An unrelated store change that leaves the page the same emits no stateChanged, so QML does
    // not rebind.
    if (map != state_) {
        state_ = std::move(map);
        emit stateChanged();
    }
}

void AccountPageController::appeared(bool loadOnAppear)
{
    if (!loadOnAppear || !store())
        return;
    AccountStore* s = store();
    // Clears a shown failure and restores the session, marked with Trigger::app.
    s->perform(true, [s](CancellationToken cancel) { return s->restore(std::move(cancel)); }, AccountStore::Trigger::app);
}

void AccountPageController::disappeared(bool cancelOnDisappear)
{
    // The web sign-in always ends when the page leaves, while the store's flow is cancelled only
    // when cancelOnDisappear is set.
    endAuthorization();
    if (cancelOnDisappear && store())
        store()->cancelFlow();
}

void AccountPageController::appBecameActive()
{
    AccountStore* s = store();
    // With no token there is no signed-in account to refresh.
    if (!s || !s->token())
        return;
    // Not the user's doing: a failure shown before stays, and one of its own
    // shows only when the user must act on it.
    s->perform(false, [s](CancellationToken cancel) { return s->refreshAccount(std::move(cancel)); },
        AccountStore::Trigger::app);
}

void AccountPageController::createAccount()
{
    AccountStore* s = store();
    // The same store step as confirmLink, which passes true instead of false.
    perform(true, [s](CancellationToken cancel) { return s->confirmChoice(false, std::move(cancel)); });
}

void AccountPageController::useOriginalMethod()
{
    // Cancels the store's flow but leaves the web sign-in open, unlike cancel().
    if (AccountStore* s = store())
        s->cancelFlow();
}

void AccountPageController::reauthenticate(const QString& provider)
{
    AccountStore* s = store();
    std::string name = provider.toStdString();
    // handler() creates the page's session now if needed, so the flow's sign-ins all run in it.
    auto authorize = handler(name);
    perform(true, [s, name, authorize](CancellationToken cancel) {
        return s->startReauth(name, authorize, std::move(cancel));
    });
}

void AccountPageController::confirmLink()
{
    AccountStore* s = store();
    perform(true, [s](CancellationToken cancel) { return s->confirmChoice(true, std::move(cancel)); });
}

void AccountPageController::confirmDeletion()
{
    AccountStore* s = store();
    perform(true, [s](CancellationToken cancel) { return s->deleteAccount(std::move(cancel)); });
}

void AccountPageController::confirmPasskeyRemoval()
{
    AccountStore* s = store();
    perform(true, [s](CancellationToken cancel) { return s->removePasskey(std::move(cancel)); });
}

void AccountPageController::recheckOutcome()
{
    AccountStore* s = store();
    perform(true, [s](CancellationToken cancel) { return s->recheckOutcome(std::move(cancel)); });
}

void AccountPageController::cancel()
{
    // The web sign-in is ended first, so the flow awaiting the browser is released before the
    // store's flow is cancelled.
    endAuthorization();
    if (AccountStore* s = store())
        s->cancelFlow();
}

void AccountPageController::openPrivacy()
{
    if (!account_)
        return;
    // Nothing opens without a website, and the opener's result is ignored.
    if (const auto page = account_->privacyURL(uiLanguage()))
        account_->openUrl(*page);
}

void AccountPageController::signOut()
{
    if (account_)
        account_->signOut();
}

void AccountPageController::link(const QString& provider)
{
    AccountStore* s = store();
    std::string name = provider.toStdString();
    auto authorize = handler(name);
    perform(true, [s, name, authorize](CancellationToken cancel) {
        // Passes true to link the provider; signIn below passes false for the same store call.
        return s->signIn(name, true, authorize, std::move(cancel));
    });
}

void AccountPageController::removePasskey(const QString& id)
{
    // Only a request to the store carrying the id; the removal itself runs later from
    // confirmPasskeyRemoval, which passes no id.
    if (AccountStore* s = store())
        s->requestSensitiveAction("passkey-remove", id.toStdString());
}

void AccountPageController::addPasskey()
{
    AccountStore* s = store();
    auto authorize = handler("passkey");
    // Passes true to add a passkey; signInWithPasskey passes false.
    perform(true, [s, authorize](CancellationToken cancel) { return s->startPasskey(true, authorize, std::move(cancel)); });
}

void AccountPageController::deleteAccount()
{
    // Only a request to the store; the deletion itself runs from confirmDeletion.
    if (AccountStore* s = store())
        s->requestSensitiveAction("delete");
}

void AccountPageController::retry()
{
    AccountStore* s = store();
    // The same restore as appeared, but with the default trigger instead of Trigger::app.
    perform(true, [s](CancellationToken cancel) { return s->restore(std::move(cancel)); });
}

void AccountPageController::signIn(const QString& provider)
{
    AccountStore* s = store();
    // Any provider but Apple signs in with Google, as its button does.
    std::string name = provider == QLatin1String("apple") ? "apple" : "google";
    auto authorize = handler(name);
    perform(true, [s, name, authorize](CancellationToken cancel) {
        return s->signIn(name, false, authorize, std::move(cancel));
    });
}

void AccountPageController::signInWithPasskey()
{
    AccountStore* s = store();
    auto authorize = handler("passkey");
    perform(true, [s, authorize](CancellationToken cancel) { return s->startPasskey(false, authorize, std::move(cancel)); });
}

} // namespace pellowmar
