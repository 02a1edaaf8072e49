#pragma once
#include "accounts/account-api.h"
#include "base/json.h"
#include "tests/support/loopback-http-server.h"
#include "tests/support/test-certificate.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar::test {

// The account service for tests: HTTPS on 127.0.0.1 with a certificate made for
// the test, which only the clients it hands out trust. Requests go to handlers
// by their exact path; a path without one answers 404 with an empty envelope.
class FakeAccountService {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    FakeAccountService();

    // A client of this service that trusts its certificate.
    AccountAPI api(AccountAPI::Connection connection = {}) const;
    std::string origin() const { return server_.origin(); }
    const TestCertificate& certificate() const { return certificate_; }

    void on(const std::string& path, Handler handler) { routes_[path] = std::move(handler); }
    // Answers every request to `path` with this status and envelope.
    void reply(const std::string& path, int status, const Json& envelope);
    void reply(const std::string& path, const Json& envelope) { reply(path, 200, envelope); }
    // Holds every request to `path` unanswered until `releaseHeld`.
    void hold(const std::string& path);
    void releaseHeld(int status, const Json& envelope);

    const std::vector<HttpRequest>& requests() const { return server_.requests(); }
    std::vector<HttpRequest> requestsTo(const std::string& path) const { return server_.requestsTo(path); }
    // The paths asked for, in order.
    std::vector<std::string> paths() const;

    static Json body(const HttpRequest& request);
    // The bearer token of a request, or none without "Authorization".
    static std::optional<std::string> bearer(const HttpRequest& request);

private:
    // The loopback server needs the program's event loop from the start.
    bool application_;
    TestCertificate certificate_;
    LoopbackHttpServer server_;
    std::map<std::string, Handler> routes_;
};

// An account record as the service sends it.
Json accountJson(const std::string& accountId, const std::vector<std::string>& providers = { "apple" },
    const std::vector<std::string>& passkeyIds = {});

} // namespace pellowmar::test
