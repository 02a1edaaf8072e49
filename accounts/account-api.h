#pragma once
#include "accounts/account-reply.h"
#include "base/async-cancellation.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pellowmar {

// The body of a POST to the account service: a JSON object whose values are
// strings and Booleans.
using AccountBody = std::map<std::string, std::variant<std::string, bool>>;

// How requests to the account service travel. The defaults are the production
// ones.
struct AccountConnection {
    // A request fails when no data moves for this long...
    std::chrono::milliseconds idleTimeout { std::chrono::seconds(20) };
    // ...and when it has not ended after this long.
    std::chrono::milliseconds requestTimeout { std::chrono::seconds(60) };
    // Certificates (PEM) trusted besides the system's authorities. Only a test
    // adds one, for the certificate of its loopback service.
    std::vector<std::string> extraTrustedCertificates;
};

// The only client of the account service. It turns an endpoint path, an
// optional body and an optional bearer token into one HTTPS request and the
// answer into the reply envelope or an AccountFailure. It keeps no state
// between requests and never retries: every caller decides what a failure
// means.
//
// A value: copies share one network session (no cookies, no cache, nothing on
// disk). Requests go to the origin and nowhere else: a redirect to another
// origin is not followed, since the request carries the session token.
class AccountAPI {
public:
    using Connection = AccountConnection;

    // The default client: the origin of the build configuration
    // (PellowmarAuthOrigin when the build names one, else the built-in origin).
    AccountAPI();
    explicit AccountAPI(std::string baseURL, Connection connection = {});

    // The origin as configured; every endpoint path is appended to it.
    const std::string& baseURL() const;

    // One request: a POST of `body` when there is one, else a GET without body;
    // `token` goes along as bearer when given. Throws AccountFailure
    // ("NOT_CONFIGURED" before any network access when the origin is not
    // "https" with a host or the path does not begin with "/v1/";
    // "NETWORK_UNKNOWN", "INVALID_RESPONSE" or the service's own code), or
    // CancelledError when `cancel` fires while the request runs.
    //
    // Safe to await after this object is gone: the request keeps what it
    // needs.
    QCoro::Task<AccountReply> send(std::string path, std::optional<AccountBody> body,
        std::optional<std::string> token, CancellationToken cancel = {}) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The origin the default client uses.
std::string defaultAccountOrigin();

} // namespace pellowmar
