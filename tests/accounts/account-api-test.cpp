/*
 * Tests AccountAPI::send against FakeAccountService and a bare loopback listener. They cover which
 * origins and paths are refused before any connection, what GET and POST requests carry, how a
 * path in the origin prefixes the endpoint, and how statuses and bodies map to AccountFailure
 * codes. They also cover how cancellation, a timeout, an untrusted certificate and a cross-origin
 * redirect end a request. failureOf runs a task to completion and returns a thrown AccountFailure
 * as a value, so the parameter tables can compare expected outcomes directly.
 */
#include "accounts/account-api.h"
#include "accounts/account-failure.h"
#include "tests/accounts/fake-account-service.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

using test::FakeAccountService;
using test::HttpRequest;
using test::HttpResponse;
using test::runTask;

// The failure a request ends with, or none when it succeeded.
std::optional<AccountFailure> failureOf(QCoro::Task<AccountReply> task)
{
    try {
        // The reply is discarded. Any exception other than AccountFailure, such as CancelledError,
        // passes through to the test.
        runTask(std::move(task));
        return std::nullopt;
    } catch (const AccountFailure& failure) {
        return failure;
    }
}

struct NotConfiguredCase {
    const char* name;
    std::string origin; // "{port}" stands for the loopback service's port
    const char* path;
};

// Lets gtest print the case by its name instead of dumping the struct's bytes.
void PrintTo(const NotConfiguredCase& c, std::ostream* out)
{
    *out << c.name;
}

class NotConfigured : public ::testing::TestWithParam<NotConfiguredCase> {};

TEST_P(NotConfigured, FailsBeforeAnyConnection)
{
    // A plain listener, so that even a connection without a request would count.
    test::coreApplication();
    // The listener counts raw connections, so the test can see that send refused before opening a
    // socket.
    test::LoopbackHttpServer listener;
    std::string origin = GetParam().origin;
    if (const auto at = origin.find("{port}"); at != std::string::npos)
        origin.replace(at, 6, std::to_string(listener.port()));
    const AccountAPI api(origin);
    const auto failure = failureOf(api.send(GetParam().path, std::nullopt, "token"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), accountCode::notConfigured);
    EXPECT_FALSE(failure->retryAfter().has_value());
    // The predicate is never true, so this just lets 50 ms of events run, giving any late
    // connection time to show up in the count.
    test::runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(listener.connections(), 0);
}

// Each row must fail as notConfigured. The rows cover a plain-http or upper-case scheme, a missing
// host or origin, a path without a leading slash, another API version, and "/v1" with nothing
// after it. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(Cases, NotConfigured,
    ::testing::Values(
        NotConfiguredCase { "HttpOrigin", "http://127.0.0.1:{port}", "/v1/config" },
        NotConfiguredCase { "UpperCaseScheme", "HTTPS://127.0.0.1:{port}", "/v1/config" },
        NotConfiguredCase { "OriginWithoutHost", "https:///v1", "/v1/config" },
        NotConfiguredCase { "NoOrigin", "", "/v1/config" },
        NotConfiguredCase { "PathWithoutLeadingSlash", "https://127.0.0.1:{port}", "v1/config" },
        NotConfiguredCase { "OtherVersion", "https://127.0.0.1:{port}", "/v2/config" },
        NotConfiguredCase { "VersionWithoutSlash", "https://127.0.0.1:{port}", "/v1" }),
    [](const auto& info) { return std::string(info.param.name); });

class AccountApiTest : public ::testing::Test {
protected:
    // Each test gets a fresh fake, so request logs and registered replies never carry over.
    FakeAccountService service;
};

TEST_F(AccountApiTest, GetCarriesNoBodyAndNoBearerWithoutToken)
{
    service.reply("/v1/config", { { "providers", { { "apple", true } } } });
    // Neither a body nor a token is given, so the request must be a GET without content-type or
    // authorization headers.
    const AccountReply reply = runTask(service.api().send("/v1/config", std::nullopt, std::nullopt));
    EXPECT_EQ(reply.providers, (std::map<std::string, bool> { { "apple", true } }));

    ASSERT_EQ(service.requests().size(), 1u);
    const HttpRequest& request = service.requests().front();
    EXPECT_EQ(request.method, "GET");
    EXPECT_TRUE(request.body.empty());
    EXPECT_FALSE(request.hasHeader("content-type"));
    EXPECT_FALSE(request.hasHeader("authorization"));
    EXPECT_EQ(request.header("x-pellowmar-client"), "app");
    EXPECT_EQ(request.header("cache-control"), "no-store");
    EXPECT_FALSE(request.hasHeader("cookie"));
}

TEST_F(AccountApiTest, PostSendsTheBodyAsJsonWithTheBearer)
{
    service.reply("/v1/logout", Json::object());
    // An empty AccountBody still goes out as a POST whose body is "{}".
    runTask(service.api().send("/v1/logout", AccountBody {}, "tok-1"));
    service.reply("/v1/oauth/start", { { "transactionId", "t" } });
    const AccountReply reply = runTask(service.api().send("/v1/oauth/start",
        AccountBody { { "provider", std::string("apple") }, { "confirm", true } }, "tok-2"));
    EXPECT_EQ(reply.transactionId, "t");

    ASSERT_EQ(service.requests().size(), 2u);
    const HttpRequest& logout = service.requests()[0];
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.body, "{}");
    EXPECT_EQ(logout.header("content-type"), "application/json");
    EXPECT_EQ(FakeAccountService::bearer(logout), "tok-1");
    const HttpRequest& start = service.requests()[1];
    // The body is compared as parsed JSON, so key order on the wire does not matter.
    EXPECT_EQ(FakeAccountService::body(start), Json({ { "confirm", true }, { "provider", "apple" } }));
    EXPECT_EQ(FakeAccountService::bearer(start), "tok-2");
}

TEST_F(AccountApiTest, OriginPathStandsBeforeTheEndpoint)
{
    service.reply("/base/v1/config", Json::object());
    // With and without a trailing slash, the prefix must yield the same path, so the slash is
    // never doubled.
    for (const char* suffix : { "/base", "/base/" }) {
        AccountAPI::Connection connection;
        // Trusting the fake's certificate lets TLS succeed, so only the path is under test.
        connection.extraTrustedCertificates.push_back(service.certificate().certificatePem);
        const AccountAPI api(service.origin() + suffix, connection);
        EXPECT_NO_THROW(runTask(api.send("/v1/config", std::nullopt, std::nullopt))) << suffix;
    }
    EXPECT_EQ(service.paths(), (std::vector<std::string> { "/base/v1/config", "/base/v1/config" }));
}

struct StatusCase {
    const char* name;
    HttpResponse response;
    std::optional<AccountFailure> expected; // none: success
};

void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccountApiStatus : public AccountApiTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(AccountApiStatus, MapsTheAnswer)
{
    const HttpResponse response = GetParam().response;
    // The response is captured by value, so the handler keeps its own copy after GetParam's case
    // goes out of scope.
    service.on("/v1/session", [response](const HttpRequest&) { return response; });
    EXPECT_EQ(failureOf(service.api().send("/v1/session", std::nullopt, "tok")), GetParam().expected);
}

// A 200 with "{}" succeeds. An empty or non-JSON body, or a refusal without an error code, is
// INVALID_RESPONSE. A 429 with retryAfter 30 yields RATE_LIMITED with 30. A dropped connection is
// NETWORK_UNKNOWN.
INSTANTIATE_TEST_SUITE_P(Cases, AccountApiStatus,
    ::testing::Values(
        StatusCase { "EmptyEnvelopeSucceeds", HttpResponse::json(200, "{}"), std::nullopt },
        StatusCase { "NoContentIsNoEnvelope", HttpResponse::json(204, ""), AccountFailure("INVALID_RESPONSE") },
        StatusCase { "SuccessWithTextBody", HttpResponse::json(200, "not json"), AccountFailure("INVALID_RESPONSE") },
        StatusCase { "RateLimited", HttpResponse::json(429, R"({"error":"RATE_LIMITED","retryAfter":30})"), AccountFailure("RATE_LIMITED", 30) },
        StatusCase { "ServiceCode", HttpResponse::json(401, R"({"error":"SESSION_EXPIRED"})"), AccountFailure("SESSION_EXPIRED") },
        StatusCase { "RefusalWithoutCode", HttpResponse::json(403, "{}"), AccountFailure("INVALID_RESPONSE") },
        StatusCase { "ServerErrorPage", [] {
            HttpResponse page = HttpResponse::json(500, "<html>oops</html>");
            // The HTML content type makes the 500 an error page rather than a JSON envelope.
            page.contentType = "text/html";
            return page;
        }(), AccountFailure("INVALID_RESPONSE") },
        StatusCase { "DroppedConnection", HttpResponse::dropped(), AccountFailure("NETWORK_UNKNOWN") }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountApiTest, CancellingARunningRequestIsACancellation)
{
    // hold keeps the request unanswered, so only cancellation or a timeout can end it.
    service.hold("/v1/session");
    CancellationSource cancel;
    auto task = service.api().send("/v1/session", std::nullopt, "tok", cancel.token());
    // Waiting until the fake has seen the request makes the cancellation hit a request in flight,
    // not one that has not started.
    ASSERT_TRUE(test::runUntil([&] { return !service.requests().empty(); }));
    cancel.cancel();
    // runTask is used directly, because failureOf would not catch CancelledError.
    EXPECT_THROW(runTask(std::move(task)), CancelledError);
}

TEST_F(AccountApiTest, ARequestThatOutlivesItsTimeIsANetworkFailure)
{
    service.hold("/v1/session");
    AccountAPI::Connection connection;
    // Against a held request, the 200 ms timeout must surface as NETWORK_UNKNOWN, not as a hang or
    // a cancellation.
    connection.requestTimeout = std::chrono::milliseconds(200);
    EXPECT_EQ(failureOf(service.api(connection).send("/v1/session", std::nullopt, "tok")), AccountFailure("NETWORK_UNKNOWN"));
}

TEST_F(AccountApiTest, AnUntrustedCertificateIsANetworkFailure)
{
    service.reply("/v1/config", Json::object());
    // Without the fake's certificate, the TLS handshake fails and no request reaches the service.
    const AccountAPI api(service.origin());
    EXPECT_EQ(failureOf(api.send("/v1/config", std::nullopt, std::nullopt)), AccountFailure("NETWORK_UNKNOWN"));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountApiTest, ARedirectToAnotherOriginIsNotFollowed)
{
    FakeAccountService elsewhere;
    elsewhere.reply("/v1/session", Json::object());
    const std::string target = "https://localhost:" + elsewhere.origin().substr(elsewhere.origin().rfind(':') + 1) + "/v1/session";
    service.on("/v1/session", [target](const HttpRequest&) {
        HttpResponse response = HttpResponse::json(307, "{}");
        response.headers["Location"] = target;
        return response;
    });
    AccountAPI::Connection connection;
    // The redirect target's certificate is trusted, so only the redirect rule can stop the bearer
    // token from reaching it.
    connection.extraTrustedCertificates.push_back(elsewhere.certificate().certificatePem);
    const auto failure = failureOf(service.api(connection).send("/v1/session", std::nullopt, "secret-token"));
    // The exact code is left open; the point is that the other origin saw no request.
    EXPECT_TRUE(failure.has_value());
    EXPECT_TRUE(elsewhere.requests().empty());
}

} // namespace
} // namespace pellowmar
