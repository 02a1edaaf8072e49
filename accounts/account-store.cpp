#include "accounts/account-store.h"

#include "accounts/account-credentials.h"
#include "accounts/credential-queue.h"

#include <QLoggingCategory>

#include <utility>
#include <vector>

namespace pellowmar {

namespace {

Q_LOGGING_CATEGORY(accountLog, "pellowmar.account")

// What an operation the app started by itself still shows: the user has to
// unlock or start a keyring, or sign in again.
bool shownUnasked(const AccountFailure& failure)
{
    return failure.code() == accountCode::keychainUnavailable || accountCode::endsSession(failure.code());
}

// The service's cancel requests of an abandoned flow, in order; their outcome
// does not matter to anyone.
QCoro::Task<> sendCancellations(AccountAPI api, std::vector<AccountBody> bodies, std::optional<std::string> token)
{
    for (AccountBody& body : bodies) {
        try {
            co_await api.send("/v1/transaction/cancel", std::move(body), token);
        } catch (const AccountFailure&) {
        } catch (const CancelledError&) {
        }
    }
}

} // namespace

AccountStore::Guard::Guard(AccountStore* store, CancellationToken cancel)
    : store_(store)
    , revision_(store->revision_)
    , cancel_(std::move(cancel))
{
}

void AccountStore::Guard::check() const
{
    if (!store_ || store_->revision_ != revision_ || cancel_.isCancelled())
        throw CancelledError();
}

AccountStore::AccountStore(AccountAPI api, std::shared_ptr<AccountCredentials> credentials, QObject* parent)
    : QObject(parent)
    , api_(std::move(api))
    , keychain_(std::make_shared<CredentialQueue>(std::move(credentials)))
{
}

AccountStore::~AccountStore()
{
    if (task_)
        task_->cancel();
    lifetime_.cancel();
    // A flush may hold the queue a while longer; its waits end now.
    keychain_->stopAll();
}

void AccountStore::perform(bool clearFailure, Operation operation, Trigger trigger)
{
    if (busy())
        return;
    busy_ = true;
    if (clearFailure)
        failure_.reset();
    task_.emplace();
    emit changed();
    // Not awaited: the task ends on its own and reports to endOperation.
    runGated(QPointer<AccountStore>(this), revision_, std::move(operation), trigger, task_->token());
}

QCoro::Task<> AccountStore::runGated(
    QPointer<AccountStore> store, Uuid revision, Operation operation, Trigger trigger, CancellationToken cancel)
{
    std::exception_ptr error;
    // The one barrier of every account operation: whatever it throws becomes
    // the shown failure.
    try {
        co_await operation(cancel);
    } catch (...) {
        error = std::current_exception();
    }
    if (store)
        co_await store->endOperation(revision, trigger, error);
}

QCoro::Task<> AccountStore::endOperation(Uuid revision, Trigger trigger, std::exception_ptr error)
{
    // A stale operation changes nothing: whoever renewed the revision has
    // already ended it.
    if (revision != revision_)
        co_return;
    bool endsSession = false;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancelledError&) {
        } catch (const AccountFailure& failure) {
            if (trigger == Trigger::user || shownUnasked(failure))
                failure_ = failure;
            else
                qCWarning(accountLog).noquote() << "background account operation failed:" << failure.what();
            endsSession = accountCode::endsSession(failure.code());
        } catch (...) {
            // Anything else is an answer or a step no flow expects.
            if (trigger == Trigger::user)
                failure_ = AccountFailure(std::string(accountCode::invalidResponse));
            qCWarning(accountLog) << "account operation failed with an unexpected error";
        }
    }
    if (endsSession) {
        // The operation stays busy until the session item is gone.
        QPointer<AccountStore> self(this);
        co_await clearSession();
        // A cancel or a sign-out meanwhile has ended the operation itself.
        if (!self || revision != revision_)
            co_return;
    }
    busy_ = false;
    task_.reset();
    emit changed();
}

bool AccountStore::hasPendingFlow() const
{
    const bool actionWithProof = proof_ && (sensitiveAction_ == "delete" || sensitiveAction_ == "passkey-remove");
    return transaction_ || reauthTransaction_ || actionWithProof;
}

void AccountStore::cancelFlow()
{
    if (task_)
        task_->cancel();
    task_.reset();
    revision_ = Uuid::random();
    busy_ = false;
    std::vector<AccountBody> cancellations;
    if (transaction_)
        cancellations.push_back(transactionParameters(*transaction_));
    if (reauthTransaction_)
        cancellations.push_back(transactionParameters(*reauthTransaction_));
    // One untracked task sends them one after the other, so the service hears
    // of the transaction before the reauthentication that belongs to it.
    if (!cancellations.empty())
        sendCancellations(api_, std::move(cancellations), token_);
    resetFlow();
    failure_.reset();
    emit changed();
}

void AccountStore::resetFlow()
{
    transaction_.reset();
    reauthTransaction_.reset();
    proof_.reset();
    handoffs_.clear();
    sensitiveAction_.reset();
    credentialId_.reset();
    providerIdentity_.reset();
    page_ = Page::account;
    emit changed();
}

QCoro::Task<> AccountStore::clearSession()
{
    account_.reset();
    if (sensitiveAction_ == "delete" && proof_) {
        // The deletion may have happened; asking about it needs no session.
        transaction_.reset();
        reauthTransaction_.reset();
        page_ = Page::deleteConfirm;
    } else {
        resetFlow();
    }
    emit changed();
    QPointer<AccountStore> self(this);
    try {
        co_await deleteStoredSession(lifetime_.token());
    } catch (const AccountFailure& failure) {
        if (self)
            showFailure(failure);
    } catch (const CancelledError&) {
    }
}

QCoro::Task<> AccountStore::deleteStoredSession(CancellationToken cancel)
{
    QPointer<AccountStore> self(this);
    const std::optional<std::string> held = token_;
    auto work = [](AccountCredentials& credentials, const CancellationToken& stop) {
        credentials.setSession(std::nullopt, stop);
    };
    co_await keychain_->run(std::move(cancel), std::move(work));
    if (!self)
        throw CancelledError();
    // A sign-out meanwhile has already let go of it.
    if (token_ == held) {
        token_.reset();
        hasCredential_ = false;
        emit changed();
    }
}

QCoro::Task<> AccountStore::adoptSession(AccountReply reply, CancellationToken cancel)
{
    if (!reply.sessionToken || !reply.account)
        throwAccountFailure(accountCode::invalidResponse);
    QPointer<AccountStore> self(this);
    auto work = [token = *reply.sessionToken](AccountCredentials& credentials, const CancellationToken& stop) {
        credentials.setSession(token, stop);
    };
    co_await keychain_->run(std::move(cancel), std::move(work));
    if (!self)
        throw CancelledError();
    token_ = *reply.sessionToken;
    hasCredential_ = true;
    account_ = *reply.account;
    emit changed();
}

AccountBody AccountStore::transactionParameters(const AccountReply& transaction) const
{
    AccountBody body;
    if (transaction.transactionId) {
        body["transactionId"] = *transaction.transactionId;
        const auto handoff = handoffs_.find(*transaction.transactionId);
        if (handoff != handoffs_.end())
            body["handoff"] = handoff->second;
    }
    if (transaction.ownerSecret)
        body["ownerSecret"] = *transaction.ownerSecret;
    return body;
}

void AccountStore::showFailure(const AccountFailure& failure)
{
    failure_ = failure;
    emit changed();
}

} // namespace pellowmar
