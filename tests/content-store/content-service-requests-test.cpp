/*
 * Tests for the request path to the content service. They cover the HMAC request signature over
 * method, path and rounded time, which endpoints are accepted (including from the environment),
 * and how a refused signature corrects the library's clock offset by one retry. They also check
 * how each status, network fault and redirect becomes either a body or a ContentError, and that
 * cancellation ends a request. Fixture tests publish files to a fake service, inject at most one
 * fault, fetch through `library`, then inspect the service's request and refusal counts.
 */
#include "base/file.h"
#include "content-store/content-error.h"
#include "content-store/content-remote.h"
#include "tests/content-store/content-service-fixture.h"
#include "tests/support/loopback-http-server.h"
#include "tests/support/scoped-env.h"
#include "tests/support/test-certificate.h"

#include <QNetworkRequest>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <stdexcept>

namespace pellowmar {
namespace {

using test::FakeContentService;
using namespace std::chrono_literals;

TEST(ContentSignature, IsHmacSha256InBase64UrlWithoutPadding)
{
    // RFC 4231, test cases 1 and 2.
    EXPECT_EQ(contentSignature(std::string(20, '\x0b'), "Hi There"), "sDRMYdjbOFNcqK_OrwvxK4gdwgDJgz2nJuk3bC4yz_c");
    EXPECT_EQ(contentSignature("Jefe", "what do ya want for nothing?"), "W9zBRr9gdU5qBCQmCJV1x1oAPwidJzmDnexYuWTsOEM");
    // An HMAC-SHA256 is 32 bytes; in base64url without padding that is ceil(256 / 6) = 43
    // characters, even for an empty message.
    EXPECT_EQ(contentSignature("Jefe", "").size(), 43u);
}

TEST(ContentSignature, SignsMethodPathAndTheRoundedTime)
{
    const std::string message = contentSigningMessage("v1/manifest.json", 1700000001);
    EXPECT_EQ(message, "GET\n/v1/manifest.json\n1700000001");
    // The 22 is "GET\n" (4) plus "/v1/manifest.json" (17) plus "\n" (1); the time adds 10 digits.
    EXPECT_EQ(message.size(), 22u + 10u);

    const ContentRemote remote("https://content.example/base/", test::testContentKey());
    // Halves round away from zero.
    const QNetworkRequest request = remote.signedRequest("v1/manifest.json", -0.5, 1700000001.0);
    EXPECT_EQ(request.url().toString(), "https://content.example/base/v1/manifest.json");
    EXPECT_EQ(request.rawHeader("X-Pellowmar-Time"), "1700000001");
    EXPECT_EQ(request.rawHeader("X-Pellowmar-Signature"), "v6gka12gZCfod-7zFQOTv4pmXrsUFv6H09KCnDs0kP0");
    EXPECT_EQ(request.rawHeader("X-Pellowmar-Engine"), "1");
    // With no offset, a clock at 1700000000.5 also rounds up, giving the same header as the call
    // above.
    EXPECT_EQ(remote.signedRequest("v1/manifest.json", 0, 1700000000.5).rawHeader("X-Pellowmar-Time"), "1700000001");
    // The comparison is on the whole header list, so it fixes both the order and that no other raw
    // headers are set.
    EXPECT_EQ(request.rawHeaderList(),
        (QList<QByteArray> {"X-Pellowmar-Time", "X-Pellowmar-Signature", "X-Pellowmar-Engine"}));
}

TEST(ContentRemoteConfiguration, AcceptsHttpsAndPlainHttpOnlyOnLoopback)
{
    EXPECT_TRUE(isAcceptedContentEndpoint("https://content.example/"));
    EXPECT_TRUE(isAcceptedContentEndpoint("http://127.0.0.1:8765/"));
    EXPECT_TRUE(isAcceptedContentEndpoint("http://[::1]:8765/"));
    EXPECT_TRUE(isAcceptedContentEndpoint("http://localhost/"));
    EXPECT_FALSE(isAcceptedContentEndpoint("http://content.example/"));
    EXPECT_FALSE(isAcceptedContentEndpoint("ftp://127.0.0.1/"));
    EXPECT_FALSE(isAcceptedContentEndpoint("content.example"));
    // Credentials in the URL are refused even over HTTPS.
    EXPECT_FALSE(isAcceptedContentEndpoint("https://user:pw@content.example/"));
    EXPECT_THROW(ContentRemote("http://content.example/", test::testContentKey()), std::invalid_argument);
    // The constructor applies the endpoint rule and also rejects a key this short.
    EXPECT_THROW(ContentRemote("https://content.example/", "short"), std::invalid_argument);
    // Only as many bytes as the shorter input are produced: 0x0F^0xFF = 0xF0 and 0xF0^0xFF = 0x0F,
    // while 0xAA is dropped.
    EXPECT_EQ(xorJoin({0x0F, 0xF0, 0xAA}, {0xFF, 0xFF}), (std::vector<std::uint8_t> {0xF0, 0x0F}));
}

TEST(ContentRemoteConfiguration, TheEnvironmentPointsALocalRunElsewhere)
{
    {
        const test::ScopedEnv endpoint(ContentRemote::endpointVariable, "http://127.0.0.1:9/");
        // `configured()` is called again after each ScopedEnv change and reflects the variable set
        // in that scope; the key is 32 bytes whichever endpoint is set.
        EXPECT_EQ(ContentRemote::configured().endpoint(), "http://127.0.0.1:9/");
        EXPECT_EQ(ContentRemote::configured().key().size(), 32u);
    }
    {
        const test::ScopedEnv endpoint(ContentRemote::endpointVariable, "http://content.example/");
        // An endpoint from the environment goes through the same check as one given to the
        // constructor.
        EXPECT_THROW(ContentRemote::configured(), std::invalid_argument);
    }
    // With the variable unset, the endpoint `configured()` falls back to must still pass the
    // check.
    const test::ScopedEnv endpoint(ContentRemote::endpointVariable, std::nullopt);
    EXPECT_TRUE(isAcceptedContentEndpoint(ContentRemote::configured().endpoint()));
}

// Gives each test a fresh fake service, store container and `library`, plus the `publish`, `fetch`
// and clock helpers.
class ContentRequests : public test::ContentServiceFixture, public testing::Test { };

TEST_F(ContentRequests, AClockTenMinutesFastIsCorrectedOnceAndThenCorrectedBack)
{
    publish({{"catalog.json", "{}"}});
    // With the clock 600 s fast, the first signed request is refused; the library then takes an
    // offset of about -600 from the service and retries, so the body still arrives.
    setClockAhead(600);
    EXPECT_FALSE(fetch("v1/manifest.json").isEmpty());
    EXPECT_EQ(service.refusedSignatures(), 1);
    EXPECT_NEAR(library.clockOffset(), -600, 5);
    fetch("v1/manifest.json");
    EXPECT_EQ(service.refusedSignatures(), 1) << "later requests are signed with the corrected clock";

    // The user fixes the clock while the app runs: one more refusal, and the
    // correction is taken back.
    setClockAhead(0);
    // The stored -600 offset now makes requests 600 s slow, so one refusal is expected, after
    // which the offset returns to about 0.
    fetch("v1/manifest.json");
    EXPECT_EQ(service.refusedSignatures(), 2);
    EXPECT_NEAR(library.clockOffset(), 0, 5);
    fetch("v1/manifest.json");
    EXPECT_EQ(service.refusedSignatures(), 2);
}

TEST_F(ContentRequests, ARetriedRequestIsNotRetriedAgain)
{
    publish({{"catalog.json", "{}"}});
    setClockAhead(600);
    try {
        // Passing false turns off the retry, so the refusal reaches the caller and the offset
        // learnt from it is not kept.
        fetch("v1/manifest.json", false);
        FAIL() << "a request without retry is refused";
    } catch (const ContentError& error) {
        EXPECT_EQ(error.kind(), ContentError::Kind::refused);
    }
    EXPECT_EQ(library.clockOffset(), 0);
    EXPECT_EQ(service.requestCount("v1/manifest.json"), 1);
}

// One row of the status table: the fault injected before the fetch and what that fetch must end
// in.
struct StatusCase {
    std::string name;
    FakeContentService::Fault fault;
    std::optional<ContentError::Kind> kind; // none: the body arrives
    std::string detail;                     // for offline; "*" for any description
    int requests = 1;                       // 0: as many as the network stack makes
};

// Lets gtest print a failing row by its name rather than by its bytes.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

using Fault = FakeContentService::Fault;

Fault status(int code, std::string body = {})
{
    return Fault::answer(code, std::move(body));
}

Fault fault(FakeContentService::FaultKind kind)
{
    return Fault::of(kind);
}

class ContentStatusRules : public test::ContentServiceFixture, public testing::TestWithParam<StatusCase> { };

// Each row publishes a catalog, injects its fault and fetches the manifest once. Either a
// non-empty body arrives where the row expects none, or the error's kind and detail must match the
// row.
TEST_P(ContentStatusRules, EachStatusBecomesABodyOrItsContentError)
{
    const StatusCase& c = GetParam();
    publish({{"catalog.json", "{}"}});
    service.inject(c.fault);
    try {
        const QByteArray body = fetch("v1/manifest.json");
        EXPECT_FALSE(c.kind.has_value()) << "no error";
        EXPECT_FALSE(body.isEmpty());
    } catch (const ContentError& error) {
        ASSERT_TRUE(c.kind.has_value()) << error.description();
        EXPECT_EQ(error.kind(), *c.kind);
        // Rows whose detail text depends on the network stack use "*" and only require some
        // detail.
        if (c.detail == "*")
            EXPECT_FALSE(error.detail().empty());
        else
            EXPECT_EQ(error.detail(), c.detail);
    }
    // Rows with 0 skip the count, since the network stack may resend on its own.
    if (c.requests > 0) {
        EXPECT_EQ(service.requestCount("v1/manifest.json"), c.requests);
    }
}

// The body code that turns a refusal into a changed manifest.
const std::string versionChanged = R"({"error":"CONTENT_VERSION_CHANGED"})";

// Outcomes differ by status. The version-changed code in a 401, 403 or 409 means manifestChanged,
// while another body is refused. A 404 or 5xx is offline with "HTTP n", even when it carries that
// code (503). A 403 for a clock 100 s off expects one request; for 600 s off it expects a retry,
// so two. A redirect loop stops after 1 + maxRedirects requests.
INSTANTIATE_TEST_SUITE_P(Statuses, ContentStatusRules,
    testing::Values(StatusCase {"Ok", status(200, "{}"), std::nullopt, ""},
        StatusCase {"VersionChanged409", status(409, versionChanged), ContentError::Kind::manifestChanged, ""},
        StatusCase {"OtherCode409", status(409, R"({"error":"OTHER"})"), ContentError::Kind::refused, ""},
        StatusCase {"Html409", status(409, "<html>no</html>"), ContentError::Kind::refused, ""},
        StatusCase {"VersionChanged401", status(401, versionChanged), ContentError::Kind::manifestChanged, ""},
        StatusCase {"Empty401", status(401), ContentError::Kind::refused, ""},
        StatusCase {"VersionChanged403", Fault::refusedAt(0s, versionChanged), ContentError::Kind::manifestChanged, ""},
        StatusCase {"DateHundredSecondsOff403", Fault::refusedAt(100s), ContentError::Kind::refused, ""},
        // The retry, signed ten minutes off the service's own clock, is refused
        // in turn.
        StatusCase {"DateTenMinutesOff403", Fault::refusedAt(600s), ContentError::Kind::refused, "", 2},
        StatusCase {"UpgradeRequired426", status(426), ContentError::Kind::refused, ""},
        StatusCase {"NotFound404", status(404), ContentError::Kind::offline, "HTTP 404"},
        StatusCase {"ServerError500", status(500), ContentError::Kind::offline, "HTTP 500"},
        StatusCase {"Unavailable503", status(503, versionChanged), ContentError::Kind::offline, "HTTP 503"},
        // Qt sends a request once more by itself when the connection closed
        // before any answer.
        StatusCase {"DroppedConnection", fault(FakeContentService::FaultKind::dropConnection).always(),
            ContentError::Kind::offline, "*", 0},
        StatusCase {"TruncatedBody", fault(FakeContentService::FaultKind::truncatedBody), ContentError::Kind::offline,
            "*"},
        // A redirect within the service's endpoint is followed once, as a
        // request of its own.
        StatusCase {"RedirectOnTheOrigin", Fault::redirectTo("/v1/manifest.json"), std::nullopt, "", 2},
        StatusCase {"RelativeRedirect", Fault::redirectTo("manifest.json"), std::nullopt, "", 2},
        // A loop ends after the redirects one request may follow.
        StatusCase {"RedirectLoop", Fault::redirectTo("/v1/manifest.json").always(), ContentError::Kind::offline,
            "HTTP 302", 1 + ContentLibrary::maxRedirects},
        StatusCase {"RedirectWithoutLocation", Fault::redirectTo(""), ContentError::Kind::offline, "HTTP 302"},
        // A refusal's body is read for its code only while it is short.
        StatusCase {"LongRefusal409", status(409, versionChanged + std::string(100 * 1024, ' ')),
            ContentError::Kind::refused, ""}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// The followed request is signed for where it goes: the service checks the
// signature against the path it is asked for.
TEST_F(ContentRequests, ARedirectIsSignedForWhereItLeads)
{
    // `publish` returns the manifest; the digest of its only file names the object the redirect
    // points to.
    const std::string digest = publish({{"catalog.json", "{\"scenes\": []}"}}).files.front().sha256;
    service.inject(Fault::redirectTo("/v1/objects/" + digest, "v1/manifest.json"));
    EXPECT_EQ(fetch("v1/manifest.json"), QByteArray("{\"scenes\": []}"));
    // Both legs reach the service under their own paths, and none is refused, so the second leg
    // was signed for the object path, not the manifest path.
    EXPECT_EQ(service.requests(), (std::vector<std::string> {"v1/manifest.json", "v1/objects/" + digest}));
    EXPECT_EQ(service.refusedSignatures(), 0);
}

// Where the service closes the connection after its redirect, Qt 6.4 now and
// then sends the next request twice (it takes the close of the old
// connection for a loss of the new one). What the app depends on holds: the
// body arrives, and the service is asked a few times at most.
TEST_F(ContentRequests, ARedirectOnAConnectionTheServiceClosesBringsTheBody)
{
    publish({{"catalog.json", "{}"}});
    // The expected body is the manifest file as published, read from disk.
    const QByteArray manifest = QByteArray::fromStdString(readFile(published / "v1/manifest.json"));
    service.inject(Fault::redirectTo("/v1/manifest.json").closing());
    EXPECT_EQ(fetch("v1/manifest.json"), manifest);
    EXPECT_GE(service.requestCount("v1/manifest.json"), 2);
    EXPECT_LE(service.requestCount("v1/manifest.json"), 3);
}

TEST(ContentRemotePaths, ARedirectTargetIsAPathUnderTheEndpointOrNone)
{
    const ContentRemote remote("https://content.example/base/", test::testContentKey());
    const struct {
        const char* url;
        std::optional<std::string> path;
    } cases[] = {
        {"https://content.example/base/v1/manifest.json", "v1/manifest.json"},
        {"https://content.example:443/base/v1/objects/ab", "v1/objects/ab"},
        {"https://content.example/base/v1/a%20b", "v1/a%20b"},
        {"https://content.example/base/", std::nullopt},
        {"https://content.example/other/v1/manifest.json", std::nullopt},
        {"https://content.example/basement/v1/manifest.json", std::nullopt},
        {"http://content.example/base/v1/manifest.json", std::nullopt},
        {"https://content.example:8443/base/v1/manifest.json", std::nullopt},
        {"https://elsewhere.example/base/v1/manifest.json", std::nullopt},
        {"https://user@content.example/base/v1/manifest.json", std::nullopt},
        {"https://content.example/base/v1/manifest.json?x=1", std::nullopt},
        {"https://content.example/base/v1/manifest.json#top", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(remote.pathOf(QUrl(QString::fromLatin1(c.url))), c.path) << c.url;
    // An endpoint with no trailing slash still maps paths under its root.
    EXPECT_EQ(ContentRemote("http://127.0.0.1:8765", test::testContentKey()).pathOf(QUrl("http://127.0.0.1:8765/v1/x")),
        "v1/x");
}

TEST_F(ContentRequests, NetworkFailuresAreOfflineWithACauseInTheUsersWords)
{
    // Nothing listens on port 1; the HTTPS service shows a certificate nobody
    // trusts.
    test::LoopbackHttpServer untrusted(test::makeLoopbackCertificate());
    const struct {
        std::string endpoint;
        const char* cause;
    } cases[] {
        {"http://127.0.0.1:1/", "连接被拒绝"},
        {untrusted.origin() + "/", "安全连接失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        // Each case gets its own library over the fixture's container, pointed at an endpoint
        // where no content service answers.
        ContentLibrary unreachable(SharedStore(container.path()), ContentRemote(c.endpoint, test::testContentKey()));
        try {
            // With retry allowed, the failure must still surface as one offline error.
            test::runTask(unreachable.fetch("v1/manifest.json", true));
            ADD_FAILURE() << "no content service answers there";
        } catch (const ContentError& error) {
            EXPECT_EQ(error.kind(), ContentError::Kind::offline);
            // The detail is a fixed phrase in the user's words for each cause, not the network
            // stack's own message.
            EXPECT_EQ(error.detail(), c.cause);
        }
    }
}

TEST_F(ContentRequests, CancellingARequestEndsItAtOnce)
{
    // 1 MiB object delayed 200 ms, with cancellation at 50 ms; the fetch must end in
    // CancelledError within the 5 s bound.
    const std::string digest = publish({{"big", std::string(1 << 20, 'x')}}).files.front().sha256;
    service.inject(Fault::slow(200ms));
    CancellationSource source;
    QTimer::singleShot(50ms, [&source] { source.cancel(); });
    EXPECT_THROW(test::runTask(library.fetch("v1/objects/" + digest, true, source.token()), 5s), CancelledError);
}

} // namespace
} // namespace pellowmar
