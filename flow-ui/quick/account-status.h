#pragma once
// What the settings page reads of the account store: whether an account is
// signed in, whether a credential is stored, whether an operation runs; and
// the sign-out. `store` is the model's `account` object (none in a build
// without accounts: then everything reads false).
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class AccountStore;

class AccountStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    // Signed in, or a credential is stored whose account is not loaded yet.
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    using QObject::QObject;

    QObject* store() const;
    void setStore(QObject* store);
    bool signedIn() const;
    bool known() const;
    bool busy() const;

    Q_INVOKABLE void signOut();

signals:
    void changed();

private:
    QPointer<AccountStore> store_;
    QMetaObject::Connection connection_;
};

} // namespace pellowmar
