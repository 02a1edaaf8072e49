#include "accounts/account-store.h"

#include "accounts/account-credentials.h"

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
    , credentials_(std::move(credentials))
{
}

AccountStore::~AccountStore()
{
    if (task_)
        task_->cancel();
    lifetime_.cancel();
}

void AccountStore::perform(bool clearFailure, Operation operation, Trigger trigger)
{
    if (busy_)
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
        store->endOperation(revision, trigger, error);
}

void AccountStore::endOperation(const Uuid& revision, Trigger trigger, std::exception_ptr error)
{
    // A stale operation changes nothing: whoever renewed the revision has
    // already ended it.
    if (revision != revision_)
        return;
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const CancelledError&) {
        } catch (const AccountFailure& failure) {
            if (trigger == Trigger::user || shownUnasked(failure))
                failure_ = failure;
            else
                qCWarning(accountLog).noquote() << "background account operation failed:" << failure.what();
            if (accountCode::endsSession(failure.code()))
                clearSession();
        } catch (...) {
            // Anything else is an answer or a step no flow expects.
            if (trigger == Trigger::user)
                failure_ = AccountFailure(std::string(accountCode::invalidResponse));
            qCWarning(accountLog) << "account operation failed with an unexpected error";
        }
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

void AccountStore::clearSession()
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
    try {
        credentials_->setSession(std::nullopt);
        token_.reset();
        hasCredential_ = false;
    } catch (const AccountFailure& failure) {
        showFailure(failure);
    }
    emit changed();
}

void AccountStore::adoptSession(const AccountReply& reply)
{
    if (!reply.sessionToken || !reply.account)
        throwAccountFailure(accountCode::invalidResponse);
    credentials_->setSession(*reply.sessionToken);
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
