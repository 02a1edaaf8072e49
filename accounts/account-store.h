#pragma once
#include "accounts/account-api.h"
#include "accounts/account-failure.h"
#include "accounts/account-reply.h"
#include "base/async-cancellation.h"
#include "base/uuid.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pellowmar {

class AccountCredentials;
class CredentialQueue;

// The account state of the app and every account flow. One object for the
// life of the process, on the main thread: whether a session token is held, the
// signed-in account, the providers the service offers, the page the account
// screen shows, whether an operation runs and the last failure, plus the state
// of the flow in progress (pending transactions, reauthentication proof,
// handoff codes).
//
// Operations run through one gate, `perform`, which admits one at a time and
// turns what they throw into `failure`. The keychain is read and written off
// the main thread, one call after the other (CredentialQueue): an unlock
// prompt may wait for the person for minutes while the window goes on. Each operation copies `revision` when it
// starts and checks it, with its task's cancellation and the store's
// existence, after every suspension: renewing the revision (cancelFlow,
// signOut) abandons every flow in progress, which then ends with CancelledError
// before it writes anything.
class AccountStore : public QObject {
    Q_OBJECT

public:
    enum class Page {
        account,              // the account, or the sign-in choices when signed out
        providerChoice,       // a new sign-in method: create an account with it, or go back
        reauth,               // reauthenticate before a sensitive action
        linkConfirm,          // confirm linking a further sign-in method
        deleteConfirm,        // confirm deleting the account
        passkeyRemoveConfirm, // confirm removing a passkey
    };

    // An operation for the gate; it receives its task's cancellation.
    using Operation = std::function<QCoro::Task<>(CancellationToken)>;
    // Runs the web sign-in of a started transaction and answers the link the
    // sign-in came back with (as received, uninterpreted), or none.
    using AuthorizationHandler = std::function<QCoro::Task<std::optional<std::string>>(AccountReply, CancellationToken)>;

    AccountStore(AccountAPI api, std::shared_ptr<AccountCredentials> credentials, QObject* parent = nullptr);
    ~AccountStore() override;

    // What observers see; `changed` follows every change of these.
    const std::optional<PellowmarAccount>& account() const { return account_; }
    bool hasCredential() const { return hasCredential_; }
    const std::map<std::string, bool>& providers() const { return providers_; }
    Page page() const { return page_; }
    // An operation runs, or a sign-out waits for the keychain.
    bool busy() const { return busy_ || signingOut_; }
    const std::optional<AccountFailure>& failure() const { return failure_; }
    const std::optional<AccountReply::ProviderIdentity>& providerIdentity() const { return providerIdentity_; }
    const std::optional<AccountReply>& transaction() const { return transaction_; }

    // The flow in progress.
    const std::optional<AccountReply>& reauthTransaction() const { return reauthTransaction_; }
    const std::optional<std::string>& sensitiveAction() const { return sensitiveAction_; }
    const std::optional<std::string>& credentialId() const { return credentialId_; }
    const std::optional<std::string>& proof() const { return proof_; }
    const std::map<std::string, std::string>& handoffs() const { return handoffs_; }
    const std::optional<std::string>& token() const { return token_; }
    const Uuid& revision() const { return revision_; }

    // Who started an operation. What the user asked for shows every failure.
    // What the app does by itself (the restore at launch and when an account
    // page opens, the refresh when the app becomes active) shows only what the
    // user must act on, a keychain that refuses and a session the service
    // ended, and leaves the rest to the log: an account service that cannot be
    // reached is no news to someone who has not tried to sign in.
    enum class Trigger { user, app };

    // The gate: starts the operation as a task unless one runs (then the
    // operation is dropped, not queued, and nothing is reported). With
    // clearFailure the shown failure is cleared first. A thrown AccountFailure
    // becomes `failure` (a session-ending code also clears the session),
    // CancelledError is dropped, any other error shows "INVALID_RESPONSE";
    // for what the app starts itself, as `Trigger` says.
    void perform(bool clearFailure, Operation operation, Trigger trigger = Trigger::user);

    // A transaction or reauthentication is pending, or a proof is held for a
    // deletion or a passkey removal: the outcome can be queried or the flow
    // cancelled.
    bool hasPendingFlow() const;
    // Abandons the flow: ends the running operation, asks the service to
    // cancel pending transactions (ignoring the outcome), resets the flow and
    // clears the failure.
    void cancelFlow();
    // Drops the flow state and returns to the account page; the session and the
    // failure stay.
    void resetFlow();
    // After a session-ending code: the account is gone at once and the
    // session item deleted, but a deletion with its proof stays on its
    // confirmation page so its outcome can still be asked for. Once the item
    // is gone the token goes; a refusing keychain shows "KEYCHAIN_UNAVAILABLE"
    // and the token stays. Never throws.
    QCoro::Task<> clearSession();
    // Takes the session of a finish reply: writes the token to the keychain,
    // then holds it with the account. Throws "INVALID_RESPONSE" without token
    // or account, "KEYCHAIN_UNAVAILABLE" when the keychain refuses; nothing
    // changes then.
    QCoro::Task<> adoptSession(AccountReply reply, CancellationToken cancel);
    // The body that continues a transaction: its id, its handoff once the
    // callback brought one, its owner secret; each only when known.
    AccountBody transactionParameters(const AccountReply& transaction) const;

    // Session: restore at launch, refresh, sign-out and the retirement of
    // signed-out tokens.
    //
    // Takes the token from the keychain without asking the service; a refusing
    // keychain shows "KEYCHAIN_UNAVAILABLE" and leaves the user signed out.
    // The keychain is read on a worker thread: its unlock prompt may wait for
    // the person for minutes, and the main thread goes on meanwhile. Throws
    // only CancelledError (cancelled, the store gone, or a sign-out meanwhile).
    QCoro::Task<> loadStoredSession(CancellationToken cancel);
    // The token again, the providers, the revocations, then the account.
    QCoro::Task<> restore(CancellationToken cancel);
    QCoro::Task<> refreshAccount(CancellationToken cancel);
    // Sends each signed-out token to the service once; an accepted one leaves
    // the list. Never throws: what fails waits for the next run.
    QCoro::Task<> flushRevocations(CancellationToken cancel);
    // Local first: the running operation and the flow are abandoned at once,
    // the token moves from the session item to the revocation list, and the
    // list is worked off in the background. The keychain may first ask to be
    // unlocked: meanwhile the store is busy and the window goes on, and the
    // answer comes when the prompt ends. A refusing keychain shows
    // "KEYCHAIN_UNAVAILABLE" and leaves the user signed in. A sign-out while
    // one waits is the same sign-out.
    void signOut();

    // Sign-in and link transactions: start, the web sign-in with its returning
    // link, the status query and the finish.
    //
    // Starts a sign-in ("login") or, with `link`, the link of a further sign-in
    // method, with "apple" or "google", and runs it as far as the service lets
    // it go without the user: finished, or waiting on the provider choice or a
    // reauthentication.
    QCoro::Task<> signIn(std::string provider, bool link, AuthorizationHandler authorization, CancellationToken cancel);
    // Runs the web sign-in of the transaction and keeps the handoff of the link
    // it returned with; throws "STATE_INVALID" unless that link is exactly the
    // service's return for this transaction.
    QCoro::Task<> openAuthorization(AccountReply transaction, AuthorizationHandler authorization, CancellationToken cancel);
    // Asks the service how the transaction stands and moves on: finishes it, or
    // shows the page on which the user decides. With `reauth`, the transaction
    // is a reauthentication and ends in its proof.
    QCoro::Task<> pollTransaction(AccountReply transaction, bool reauth, CancellationToken cancel);
    // Finishes the pending transaction with `action` ("login", "create" or
    // "link"); nothing without one.
    QCoro::Task<> finishTransaction(std::string action, CancellationToken cancel);
    // The user's decision on the provider-choice page (create an account) or
    // the link confirmation (link).
    QCoro::Task<> confirmChoice(bool link, CancellationToken cancel);

    // Reauthentication before a sensitive action ("link", "delete",
    // "passkey-remove", "passkey-add").
    //
    // Starts over at the reauthentication page for `action`, dropping any proof
    // held for another. Does nothing while an operation runs.
    void requestSensitiveAction(std::string action, std::optional<std::string> credentialId = std::nullopt);
    // Reauthenticates with "apple", "google" or "passkey".
    QCoro::Task<> startReauth(std::string provider, AuthorizationHandler authorization, CancellationToken cancel);
    // Takes the proof of a verified reauthentication and moves to the action's
    // confirmation page.
    QCoro::Task<> finishReauth(AccountReply reauthTransaction, CancellationToken cancel);
    // Asks the service what became of the operation whose result the app did
    // not learn: a deletion or passkey removal with its proof, else a pending
    // reauthentication, else a pending transaction.
    QCoro::Task<> recheckOutcome(CancellationToken cancel);

    // Passkeys, on the service's passkey page.
    //
    // Signs in with a passkey or, with `registerPasskey`, adds one; a
    // registration the service wants a proof for leads into the
    // reauthentication instead of failing.
    QCoro::Task<> startPasskey(bool registerPasskey, AuthorizationHandler authorization, CancellationToken cancel);
    // Removes the passkey of the confirmed "passkey-remove" action.
    QCoro::Task<> removePasskey(CancellationToken cancel);

    // Account deletion.
    //
    // Deletes the account with the held proof. When the answer is lost or
    // refused in a way that may hide a deletion, asks the service whether the
    // account is gone before failing.
    QCoro::Task<> deleteAccount(CancellationToken cancel);
    // After the service confirmed the deletion: the session item goes and the
    // user is signed out here, with no sign-out request and no revocation (the
    // account no longer exists). Throws "KEYCHAIN_UNAVAILABLE"; nothing changes
    // then.
    QCoro::Task<> finishAccountDeletion(CancellationToken cancel);

signals:
    void changed();

private:
    // What an operation copies when it starts, checked after each suspension.
    class Guard {
    public:
        Guard(AccountStore* store, CancellationToken cancel);
        // Throws CancelledError when the store is gone, the flow was renewed or
        // the task cancelled.
        void check() const;

    private:
        QPointer<AccountStore> store_;
        Uuid revision_;
        CancellationToken cancel_;
    };

    static QCoro::Task<> runGated(
        QPointer<AccountStore> store, Uuid revision, Operation operation, Trigger trigger, CancellationToken cancel);
    QCoro::Task<> endOperation(Uuid revision, Trigger trigger, std::exception_ptr error);
    // Reads the session item on a worker thread into `token` and
    // `hasCredential`; throws "KEYCHAIN_UNAVAILABLE", or CancelledError when
    // `guard` no longer holds once the item has been read.
    QCoro::Task<> readStoredToken(const Guard& guard, CancellationToken cancel);
    void showFailure(const AccountFailure& failure);
    // The keychain steps of a sign-out and what follows them.
    QCoro::Task<> finishSignOut(std::optional<std::string> held);
    // Deletes the session item, then lets go of the token held when it
    // started. Throws "KEYCHAIN_UNAVAILABLE", or CancelledError when the store
    // went meanwhile.
    QCoro::Task<> deleteStoredSession(CancellationToken cancel);

    std::optional<PellowmarAccount> account_;
    bool hasCredential_ = false;
    std::map<std::string, bool> providers_;
    Page page_ = Page::account;
    bool busy_ = false;
    std::optional<AccountFailure> failure_;
    std::optional<AccountReply::ProviderIdentity> providerIdentity_;
    std::optional<AccountReply> transaction_;
    std::optional<AccountReply> reauthTransaction_;
    std::optional<std::string> sensitiveAction_;
    std::optional<std::string> credentialId_;
    std::optional<std::string> proof_;
    std::map<std::string, std::string> handoffs_;
    std::optional<std::string> token_;
    Uuid revision_ = Uuid::random();
    // The running operation's task, cancelled to end it.
    std::optional<CancellationSource> task_;
    // A sign-out waits for the keychain.
    bool signingOut_ = false;
    // Ends the store's own background work (the flush after a sign-out) when
    // the store goes away.
    CancellationSource lifetime_;
    AccountAPI api_;
    std::shared_ptr<CredentialQueue> keychain_;
};

} // namespace pellowmar
