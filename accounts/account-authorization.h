#pragma once
#include "accounts/account-reply.h"
#include "accounts/callback-links.h"
#include "base/async-cancellation.h"
#include "base/uuid.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// The web sign-in of one started transaction: the page on which the user
// authorizes it (the Apple or Google authorization page, or the account
// service's passkey page) opens in the user's browser, and the service's page
// comes back to the app with a "pellowmar://account/return" link naming the
// transaction. One request at a time; each account page keeps its own.
//
// The browser is another program: the app cannot see its tab being closed and
// cannot close it. A request therefore ends with the returning link, its
// deadline (the transaction's expiry, at most 300 s for a passkey and 600 s
// otherwise), the cancellation of the calling task, or `finish` from the page.
//
// Any local program can hand the app a "pellowmar:" link. Only a link that
// names the open request's transaction is taken here, and the sign-in flow
// checks it again exactly before it uses it.
//
// Main thread only.
class AccountAuthorization : public QObject {
    Q_OBJECT

public:
    // Opens the page in the user's browser; false when no browser could be
    // started.
    using BrowserOpener = std::function<bool(const std::string& url)>;

    // What the session waits with. The defaults are the real clock and sleep.
    struct Timing {
        // Seconds since 1970-01-01 00:00:00 UTC.
        std::function<double()> now;
        std::function<QCoro::Task<>(CancellationToken, std::chrono::milliseconds)> sleep;
    };

    static constexpr std::chrono::seconds passkeyWindow { 300 };
    static constexpr std::chrono::seconds providerWindow { 600 };

    // Takes the returning links from `links` for as long as it lives.
    AccountAuthorization(CallbackLinks& links, BrowserOpener openBrowser, Timing timing = {}, QObject* parent = nullptr);
    ~AccountAuthorization() override;

    // Shows the transaction's authorization page for the provider ("apple",
    // "google" or "passkey") and answers the link with which it came back.
    // Throws AccountFailure "INVALID_RESPONSE" while another request is open or
    // when the page is not the provider's, "TRANSACTION_EXPIRED" when the
    // transaction has expired or the deadline passes, "PROVIDER_UNAVAILABLE"
    // when no browser opens; CancelledError when `cancel` fires, the page
    // cancels or this object goes away.
    QCoro::Task<std::optional<std::string>> browser(AccountReply transaction, std::string provider, CancellationToken cancel);

    // Ends the request `id` (when it is the open one) with `error`.
    void finish(const std::optional<Uuid>& id, std::exception_ptr error);

    // The open request, or none when idle.
    std::optional<Uuid> requestId() const;

private:
    struct Request;

    bool takeLink(std::string_view link);
    // Closes the open request and hands it its outcome.
    void end(const std::shared_ptr<Request>& request);
    static QCoro::Task<> runDeadline(QPointer<AccountAuthorization> self, Uuid id,
        std::function<QCoro::Task<>(CancellationToken, std::chrono::milliseconds)> sleep,
        std::chrono::milliseconds duration, CancellationToken cancel);

    BrowserOpener openBrowser_;
    Timing timing_;
    std::shared_ptr<Request> request_;
    CallbackLinks::Registration registration_;
};

// Whether `url` is the provider's authorization page: "https", no user or
// password, no port but 443, the provider's host and path exactly; query and
// fragment are not looked at. The passkey page is only ever on the host of the
// built-in account service origin.
bool isAuthorizationPage(std::string_view url, std::string_view provider);

// The time a request may stay open: the provider's window, cut to what is left
// of the transaction's life when it names its expiry (milliseconds since 1970).
// No value when nothing is left.
std::optional<std::chrono::milliseconds> authorizationDeadline(
    std::string_view provider, std::optional<double> expiresAt, double nowSeconds);

} // namespace pellowmar
