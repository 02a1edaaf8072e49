/*
 * Runs one browser sign-in at a time. `browser` checks the page and the deadline, stores a shared
 * Request in `request_`, opens the browser, starts `runDeadline` and suspends on a Wakeup. `end`
 * finishes the request; it is reached from a matching returning link (`takeLink`, registered in
 * the constructor), from `finish` (the deadline's TRANSACTION_EXPIRED or the page's error) or from
 * the destructor with CancelledError. `end` clears `request_`, stops the deadline and wakes the
 * waiter, which returns the link or rethrows the error.
 */
#include "accounts/account-authorization.h"

#include "accounts/account-failure.h"
#include "base/async-sleep.h"
#include "base/async-wakeup.h"
#include "base/build-configuration.h"
#include "base/url-components.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace pellowmar {

// Shared by the suspended `browser` call and the outcome setters, so it outlives this object when
// the destructor wakes the waiter. Without a `transactionId`, no link can end the request.
struct AccountAuthorization::Request {
    Uuid id;
    std::optional<std::string> transactionId;
    // The outcome, set once before the caller is woken: a link or an error.
    std::optional<std::string> link;
    std::exception_ptr error;
    std::optional<Wakeup::Notifier> wake;
    CancellationSource deadline;
};

namespace {

struct AuthorizationPage {
    std::string host;
    std::string_view path;
};

std::string builtInServiceHost()
{
    const auto origin = parseUrlComponents(buildConfiguration::accountServiceOrigin);
    return origin && origin->host ? *origin->host : std::string();
}

std::optional<AuthorizationPage> authorizationPage(std::string_view provider)
{
    if (provider == "apple")
        return AuthorizationPage { "appleid.apple.com", "/auth/authorize" };
    if (provider == "google")
        return AuthorizationPage { "accounts.google.com", "/o/oauth2/v2/auth" };
    // The configurable origin only says where requests go; the page the user
    // enters a passkey on stays on the service the app was built for.
    if (provider == "passkey")
        return AuthorizationPage { builtInServiceHost(), "/passkeys" };
    return std::nullopt;
}

// Whether the link is the service's return to the app for this transaction. The
// sign-in flow checks the whole link again; this only picks its request.
bool namesTransaction(std::string_view link, const std::string& transactionId)
{
    const auto url = parseUrlComponents(link);
    // Scheme, host and path must match exactly. Any one "transaction" item equal to the id is
    // enough, so a link with two such items matches when either is the id.
    if (!url || url->scheme != "pellowmar" || url->host != "account" || url->path != "/return")
        return false;
    const auto items = url->queryItemsNamed("transaction");
    return std::any_of(items.begin(), items.end(), [&](const UrlQueryItem& item) { return item.value == transactionId; });
}

AccountAuthorization::Timing withDefaults(AccountAuthorization::Timing timing)
{
    if (!timing.now)
        timing.now = [] { return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    if (!timing.sleep)
        timing.sleep = sleepFor;
    return timing;
}

} // namespace

bool isAuthorizationPage(std::string_view url, std::string_view provider)
{
    const auto page = authorizationPage(provider);
    const auto components = parseUrlComponents(url);
    // An unknown provider, a passkey page whose built-in origin yields no host, and an unparsable
    // URL are all refused. A written-out ":443" passes; ":8443" does not.
    if (!page || page->host.empty() || !components)
        return false;
    return components->scheme == "https" && !components->user && !components->password
        && (!components->port || *components->port == 443) && components->host == page->host
        && components->path == page->path;
}

std::optional<std::chrono::milliseconds> authorizationDeadline(
    std::string_view provider, std::optional<double> expiresAt, double nowSeconds)
{
    using Seconds = std::chrono::duration<double>;
    const Seconds window = provider == "passkey" ? AccountAuthorization::passkeyWindow : AccountAuthorization::providerWindow;
    // `expiresAt` is in milliseconds and `nowSeconds` in seconds. With 1000000250.5 and 1000000,
    // 0.2505 s remain, below either window, and the ceiling gives 251 ms. With 900 s left, a
    // provider page gets its 600 s window. NaN or a past expiry gives no value.
    const double remaining = expiresAt ? *expiresAt / 1000.0 - nowSeconds : window.count();
    if (!std::isfinite(remaining) || remaining <= 0)
        return std::nullopt;
    const Seconds wait = std::min(window, Seconds(remaining));
    return std::chrono::ceil<std::chrono::milliseconds>(wait);
}

AccountAuthorization::AccountAuthorization(CallbackLinks& links, BrowserOpener openBrowser, Timing timing, QObject* parent)
    : QObject(parent)
    , openBrowser_(std::move(openBrowser))
    , timing_(withDefaults(std::move(timing)))
    , registration_(links.claim([this](std::string_view link) { return takeLink(link); }))
{
}

AccountAuthorization::~AccountAuthorization()
{
    if (const auto request = request_) {
        request->error = std::make_exception_ptr(CancelledError());
        end(request);
    }
}

std::optional<Uuid> AccountAuthorization::requestId() const
{
    return request_ ? std::optional<Uuid>(request_->id) : std::nullopt;
}

QCoro::Task<std::optional<std::string>> AccountAuthorization::browser(
    AccountReply transaction, std::string provider, CancellationToken cancel)
{
    if (request_)
        throwAccountFailure(accountCode::invalidResponse);
    if (!transaction.authorizationURL || !isAuthorizationPage(*transaction.authorizationURL, provider))
        throwAccountFailure(accountCode::invalidResponse);
    const auto duration = authorizationDeadline(provider, transaction.expiresAt, timing_.now());
    if (!duration)
        throwAccountFailure(accountCode::transactionExpired);
    // Checked before any state is set, so a cancelled call leaves nothing to undo.
    cancel.throwIfCancelled();

    auto request = std::make_shared<Request>();
    request->id = Uuid::random();
    request->transactionId = transaction.transactionId;
    Wakeup wakeup(cancel);
    request->wake = wakeup.notifier();
    // Stored before the browser opens, so a link handed in during the opener's call can already be
    // matched. A failed open removes it again.
    request_ = request;
    if (!openBrowser_(*transaction.authorizationURL)) {
        request_.reset();
        throwAccountFailure(accountCode::providerUnavailable);
    }
    // The browser may have come back already, through a link handed in while
    // it started.
    if (request_ == request)
        runDeadline(QPointer<AccountAuthorization>(this), request->id, timing_.sleep, *duration, request->deadline.token());

    // The object may be destroyed while this call is suspended; the QPointer tells whether its
    // members may still be touched.
    const QPointer<AccountAuthorization> self(this);
    co_await wakeup;
    // Cancellation of `cancel` wakes with this reason. The request is cleared only while it is
    // still the open one, and its deadline is stopped.
    if (wakeup.reason() == WakeReason::cancelled) {
        if (self && self->request_ == request) {
            self->request_.reset();
            request->deadline.cancel();
        }
        throw CancelledError();
    }
    // Set by an expired deadline, by `finish` or by the destructor; otherwise the link was taken.
    if (request->error)
        std::rethrow_exception(request->error);
    co_return request->link;
}

void AccountAuthorization::finish(const std::optional<Uuid>& id, std::exception_ptr error)
{
    // A missing id, no open request or another request's id is ignored, so a late deadline or a
    // stale `finish` changes nothing.
    if (!id || !request_ || request_->id != *id)
        return;
    const auto request = request_;
    request->error = std::move(error);
    end(request);
}

bool AccountAuthorization::takeLink(std::string_view link)
{
    if (!request_ || !request_->transactionId || !namesTransaction(link, *request_->transactionId))
        return false;
    const auto request = request_;
    request->link = std::string(link);
    end(request);
    return true;
}

void AccountAuthorization::end(const std::shared_ptr<Request>& request)
{
    // Every caller passes a copy of `request_`. The notifier is set before `request_` is ever
    // assigned, so each request reaching here has one.
    if (request_ == request)
        request_.reset();
    request->deadline.cancel();
    (*request->wake)();
}

QCoro::Task<> AccountAuthorization::runDeadline(QPointer<AccountAuthorization> self, Uuid id,
    std::function<QCoro::Task<>(CancellationToken, std::chrono::milliseconds)> sleep,
    std::chrono::milliseconds duration, CancellationToken cancel)
{
    // The task holds only a QPointer and the id, not the Request. A sleep ended by CancelledError
    // returns quietly, and the `isCancelled` check also stops a sleep that returns normally after
    // the request ended.
    try {
        co_await sleep(cancel, duration);
    } catch (const CancelledError&) {
        co_return;
    }
    if (self && !cancel.isCancelled())
        self->finish(id, std::make_exception_ptr(AccountFailure(std::string(accountCode::transactionExpired))));
}

} // namespace pellowmar
