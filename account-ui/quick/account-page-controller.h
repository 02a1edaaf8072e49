#pragma once
// What one account page runs: `AccountPageController` in QML. It shows the
// store of `account` (an AccountViewObject) through `state`, worked out by the
// page's rules, and each control of the page calls one of its operations. It
// owns the page's web sign-in session, which every flow started here uses and
// which ends when the page leaves the screen.
#include "accounts/account-page-state.h"
#include "accounts/account-store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pellowmar {

class AccountAuthorization;
class AccountViewObject;

class AccountPageController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AccountPageController)
    Q_PROPERTY(QObject* account READ account WRITE setAccount NOTIFY accountChanged)
    // "all" or "security".
    Q_PROPERTY(QString section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // failureText, showsBusy, content, pillsEnabled, showsRecheck, showsCancel,
    // methods [{provider, name, linked, linkTitle, linkEnabled}],
    // passkeys [{id, date}], addPasskeyEnabled, showsSignOutPill,
    // appleEnabled, googleEnabled, passkeyEnabled, reauthButtons,
    // showsReauthPasskey, linkProviderName, showsPrivacy. Texts are source texts,
    // but the passkey dates, which are formatted in `language`.
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)

public:
    explicit AccountPageController(QObject* parent = nullptr);
    ~AccountPageController() override;

    QObject* account() const;
    void setAccount(QObject* account);
    QString section() const;
    void setSection(const QString& section);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QVariantMap state() const { return state_; }

    // The page's life on screen.
    Q_INVOKABLE void appeared(bool loadOnAppear);
    Q_INVOKABLE void disappeared(bool cancelOnDisappear);
    // The app became the active one while the page is shown.
    Q_INVOKABLE void appBecameActive();

    // Controls of the flow pages and of every page.
    Q_INVOKABLE void createAccount();     // "创建账户并继续"
    Q_INVOKABLE void useOriginalMethod(); // "使用原登录方式"
    Q_INVOKABLE void reauthenticate(const QString& provider); // "apple", "google" or "passkey"
    Q_INVOKABLE void confirmLink();       // "确认关联"
    Q_INVOKABLE void confirmDeletion();   // "确认删除账户"
    Q_INVOKABLE void confirmPasskeyRemoval(); // "确认移除"
    Q_INVOKABLE void recheckOutcome();    // "查询原操作结果"
    Q_INVOKABLE void cancel();            // "取消"
    Q_INVOKABLE void openPrivacy();       // "隐私说明"
    Q_INVOKABLE void signOut();           // the sign-out confirmation's "退出登录"

    // Controls of the account's own content.
    Q_INVOKABLE void link(const QString& provider);   // "关联 Apple", "关联 Google"
    Q_INVOKABLE void removePasskey(const QString& id); // "移除"
    Q_INVOKABLE void addPasskey();                    // "添加 Passkey"
    Q_INVOKABLE void deleteAccount();                 // "删除账户"
    Q_INVOKABLE void retry();                         // "重试"
    Q_INVOKABLE void signIn(const QString& provider); // the Apple and Google buttons
    Q_INVOKABLE void signInWithPasskey();             // "使用 Passkey"

signals:
    void accountChanged();
    void sectionChanged();
    void languageChanged();
    void stateChanged();

private:
    AccountStore* store() const;
    UILanguage uiLanguage() const;
    // A handler that runs the web sign-in of a transaction for `provider` in
    // this page's session.
    AccountStore::AuthorizationHandler handler(std::string provider);
    AccountAuthorization* authorization();
    // Ends this page's open web sign-in, so the flow awaiting it ends quietly.
    void endAuthorization();
    void perform(bool clearFailure, AccountStore::Operation operation);
    void refresh();

    QPointer<AccountViewObject> account_;
    QMetaObject::Connection changed_;
    AccountSection section_ = AccountSection::all;
    QString language_ = QStringLiteral("en");
    QVariantMap state_;
    std::unique_ptr<AccountAuthorization> authorization_;
};

} // namespace pellowmar
