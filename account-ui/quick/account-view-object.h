#pragma once
// The account store as the views and the model see it: what the toolbar and
// the settings read (signed in, a credential held, busy) as properties, the
// model's hooks, and what an account page needs to run its flows (the links the
// web sign-in returns with, the browser, the public website). The shell makes
// one for the life of the store and hands it to the model as its account hooks;
// `appModel.account` is this object.
#include "accounts/account-page-state.h"
#include "model/account-hooks.h"

#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>
#include <string>

namespace pellowmar {

class AccountStore;
class CallbackLinks;

class AccountViewObject : public QObject, public AccountHooks {
    Q_OBJECT
    // True while signed in (the toolbar's "账户中心" and the settings' sign-out
    // read it as a condition).
    Q_PROPERTY(bool account READ signedIn NOTIFY changed)
    Q_PROPERTY(bool hasCredential READ hasCredential NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    // Opens a web page in the user's browser; false when none could be opened.
    using UrlOpener = std::function<bool(const std::string& url)>;

    // `store` and `links` outlive this object. `siteOrigin` is the public
    // website (its privacy page), empty when there is none to link to.
    // `openUrl` shows every page the account pages open: the app's is the
    // system browser helper, which takes only https pages.
    AccountViewObject(AccountStore& store, CallbackLinks& links, std::string siteOrigin, UrlOpener openUrl,
        QObject* parent = nullptr);

    AccountStore& store() const { return store_; }
    CallbackLinks& links() const { return links_; }
    bool openUrl(const std::string& url) const;
    // The website's privacy page in `language`; none without a website.
    std::optional<std::string> privacyURL(UILanguage language) const;

    // What an account page of `section` shows, read from the store. The render
    // program shows states the store only reaches with the service by giving
    // its own.
    virtual AccountPageInputs pageInputs(AccountSection section) const;

    // AccountHooks
    bool signedIn() const override;
    bool onMainPage() const override;
    bool busy() const override;
    void cancelFlow() override;
    QObject* viewObject() const override;

    bool hasCredential() const;

    // The settings' own sign-out control, after its confirmation.
    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    AccountStore& store_;
    CallbackLinks& links_;
    std::string siteOrigin_;
    UrlOpener openUrl_;
};

} // namespace pellowmar
