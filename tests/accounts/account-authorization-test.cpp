/*
 * Tests isAuthorizationPage, authorizationDeadline and AccountAuthorization's browser sign-in.
 * FakeSleeps stands in for the timer, so a deadline passes only when a test calls elapse. drive
 * records in a shared Outcome how a sign-in ended. The WebSignIn fixture wires
 * AccountAuthorization to CallbackLinks, to an opener that records URLs and whose success the test
 * sets, and to a clock fixed at one instant. The tests cover matching return links, one open
 * request at a time, refusal before a page opens, a browser that fails to start, deadline expiry,
 * cancellation by caller or page, and destroying the authorization.
 */
#include "accounts/account-authorization.h"
#include "accounts/account-failure.h"
#include "base/async-wakeup.h"
#include "base/build-configuration.h"
#include "base/url-components.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::drainEvents;
using test::runUntil;

// The passkey page of the service the app was built for.
std::string passkeyPage(const std::string& rest)
{
    // Both the parsed origin and its host must hold values, or the dereferences fail; the expected
    // passkey host follows the build's configured service origin.
    return "https://" + *parseUrlComponents(buildConfiguration::accountServiceOrigin)->host + rest;
}

struct PageCase {
    std::string name;
    std::string provider;
    std::string url;
    bool accepted;
};

void PrintTo(const PageCase& c, std::ostream* out)
{
    *out << c.name;
}

class AuthorizationPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(AuthorizationPages, OnlyTheProvidersOwnPage)
{
    EXPECT_EQ(isAuthorizationPage(GetParam().url, GetParam().provider), GetParam().accepted);
}

// The table expects the provider's exact https host and path to be accepted, with a query, a
// fragment or an explicit port 443. It expects rejection for another port, a trailing slash, user
// info, plain http, an upper-case or lookalike host, another provider's page, an unknown provider,
// a space in the URL, and an empty string.
INSTANTIATE_TEST_SUITE_P(Table, AuthorizationPages,
    ::testing::Values(
        PageCase { "AppleWithQuery", "apple", "https://appleid.apple.com/auth/authorize?client_id=x&state=y", true },
        PageCase { "AppleWithFragment", "apple", "https://appleid.apple.com/auth/authorize#top", true },
        PageCase { "ApplePort443", "apple", "https://appleid.apple.com:443/auth/authorize", true },
        PageCase { "ApplePort8443", "apple", "https://appleid.apple.com:8443/auth/authorize", false },
        PageCase { "AppleTrailingSlash", "apple", "https://appleid.apple.com/auth/authorize/", false },
        PageCase { "AppleUserName", "apple", "https://someone@appleid.apple.com/auth/authorize", false },
        PageCase { "ApplePassword", "apple", "https://someone:pw@appleid.apple.com/auth/authorize", false },
        PageCase { "AppleOverHttp", "apple", "http://appleid.apple.com/auth/authorize", false },
        PageCase { "AppleUpperCaseHost", "apple", "https://AppleID.apple.com/auth/authorize", false },
        PageCase { "AppleLookalikeHost", "apple", "https://appleid.apple.com.example.net/auth/authorize", false },
        PageCase { "GooglePageForApple", "apple", "https://accounts.google.com/o/oauth2/v2/auth", false },
        PageCase { "Google", "google", "https://accounts.google.com/o/oauth2/v2/auth?scope=openid", true },
        PageCase { "GoogleOtherPath", "google", "https://accounts.google.com/o/oauth2/auth", false },
        PageCase { "Passkey", "passkey", passkeyPage("/passkeys?transaction=t"), true },
        PageCase { "PasskeyOtherPort", "passkey", passkeyPage(":444/passkeys"), false },
        PageCase { "PasskeyOnAppleHost", "passkey", "https://appleid.apple.com/passkeys", false },
        PageCase { "PasskeyOnLoopback", "passkey", "https://127.0.0.1/passkeys", false },
        PageCase { "UnknownProvider", "github", "https://appleid.apple.com/auth/authorize", false },
        PageCase { "NotAUrl", "apple", "https://appleid.apple.com/auth/authorize?q=a b", false },
        PageCase { "Empty", "google", "", false }),
    [](const auto& info) { return info.param.name; });

struct DeadlineCase {
    std::string name;
    std::string provider;
    std::optional<double> secondsAhead; // of the expiry; none without one
    std::optional<std::chrono::milliseconds> deadline;
};

void PrintTo(const DeadlineCase& c, std::ostream* out)
{
    *out << c.name;
}

class AuthorizationDeadlines : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(AuthorizationDeadlines, WindowCutByTheExpiry)
{
    // The clock is in seconds but the expiry is in milliseconds, so 30 seconds ahead gives
    // (1'800'000'000 + 30) * 1000.
    const double now = 1'800'000'000.0;
    const auto& c = GetParam();
    const std::optional<double> expiresAt = c.secondsAhead ? std::optional<double>((now + *c.secondsAhead) * 1000.0) : std::nullopt;
    EXPECT_EQ(authorizationDeadline(c.provider, expiresAt, now), c.deadline);
}

// The deadline is the time left, capped per provider. Google with 30 s left gets 30 s; Apple with
// 1200 s left is capped at 600 s and passkey at 300 s; no expiry gives the cap. 0.0005 s is half a
// millisecond and rounds up to 1 ms. Zero, negative or NaN time left gives no deadline.
INSTANTIATE_TEST_SUITE_P(Table, AuthorizationDeadlines,
    ::testing::Values(
        DeadlineCase { "GoogleThirtySecondsLeft", "google", 30.0, 30s },
        DeadlineCase { "AppleTwentyMinutesLeft", "apple", 1200.0, 600s },
        DeadlineCase { "PasskeyTwentyMinutesLeft", "passkey", 1200.0, 300s },
        DeadlineCase { "GoogleNoExpiry", "google", std::nullopt, 600s },
        DeadlineCase { "PasskeyNoExpiry", "passkey", std::nullopt, 300s },
        DeadlineCase { "FractionRoundsUp", "google", 0.0005, 1ms },
        DeadlineCase { "ExpiresNow", "apple", 0.0, std::nullopt },
        DeadlineCase { "Expired", "apple", -5.0, std::nullopt },
        DeadlineCase { "NotANumber", "apple", std::numeric_limits<double>::quiet_NaN(), std::nullopt }),
    [](const auto& info) { return info.param.name; });

// A sleep that ends only when the test lets the time pass.
class FakeSleeps {
public:
    QCoro::Task<> sleep(CancellationToken token, std::chrono::milliseconds duration)
    {
        // Each requested duration is recorded, so tests can check which deadline the authorization
        // chose.
        requested.push_back(duration);
        Wakeup wakeup(token);
        pending_.push_back(wakeup.notifier());
        co_await wakeup;
        // A sleep woken by cancellation throws here instead of returning, as a real timer would.
        token.throwIfCancelled();
    }
    void elapse()
    {
        // Every pending sleep wakes at once, including those of requests that have already ended,
        // and all are then forgotten.
        for (const auto& wake : pending_)
            wake();
        pending_.clear();
    }

    std::vector<std::chrono::milliseconds> requested;

private:
    std::vector<Wakeup::Notifier> pending_;
};

// How a web sign-in ended: its link, or the failure code, or "cancelled".
struct Outcome {
    bool done = false;
    std::optional<std::string> link;
    std::string error;
};

// The Outcome is shared so it outlives this coroutine, whose task the caller does not keep.
QCoro::Task<> drive(QCoro::Task<std::optional<std::string>> task, std::shared_ptr<Outcome> outcome)
{
    try {
        outcome->link = co_await std::move(task);
    } catch (const AccountFailure& failure) {
        outcome->error = failure.code();
    } catch (const CancelledError&) {
        outcome->error = "cancelled";
    }
    // Set after a link or either handled exception; any other exception escapes and leaves done
    // false.
    outcome->done = true;
}

class WebSignIn : public ::testing::Test {
protected:
    static constexpr double now = 1'800'000'000.0;

    WebSignIn() { test::coreApplication(); }

    // The authorization URL carries the id as its state. The expiry is in milliseconds, 120 s
    // after the fixed clock by default; passing no value leaves the reply without an expiry.
    AccountReply transaction(const std::string& id = "tx-1", std::optional<double> secondsAhead = 120.0) const
    {
        AccountReply reply;
        reply.transactionId = id;
        reply.ownerSecret = "owner";
        reply.authorizationURL = "https://accounts.google.com/o/oauth2/v2/auth?state=" + id;
        if (secondsAhead)
            reply.expiresAt = (now + *secondsAhead) * 1000.0;
        return reply;
    }

    std::shared_ptr<Outcome> start(const AccountReply& transaction, CancellationToken cancel = {})
    {
        auto outcome = std::make_shared<Outcome>();
        drive(authorization->browser(transaction, "google", std::move(cancel)), outcome);
        return outcome;
    }
    static bool finishes(const std::shared_ptr<Outcome>& outcome)
    {
        return runUntil([&] { return outcome->done; });
    }

    CallbackLinks links;
    FakeSleeps sleeps;
    std::vector<std::string> opened;
    // The opener returns this flag, so a test can make the browser fail to start.
    bool browserStarts = true;
    // Held in a unique_ptr, so a test can destroy the authorization while a request is open.
    std::unique_ptr<AccountAuthorization> authorization = std::make_unique<AccountAuthorization>(links,
        [this](const std::string& url) {
            opened.push_back(url);
            return browserStarts;
        },
        AccountAuthorization::Timing {
            [] { return now; },
            [this](CancellationToken token, std::chrono::milliseconds duration) { return sleeps.sleep(std::move(token), duration); } });
};

TEST_F(WebSignIn, TheReturnLinkOfTheTransactionEndsTheRequest)
{
    const auto outcome = start(transaction());
    EXPECT_EQ(opened, std::vector<std::string> { *transaction().authorizationURL });
    // 120 s left is below Google's 600 s cap, so the whole remainder is the deadline.
    EXPECT_EQ(sleeps.requested, std::vector<std::chrono::milliseconds> { 120s });
    ASSERT_TRUE(authorization->requestId().has_value());

    // Links of other transactions and other kinds are the app's to handle.
    EXPECT_FALSE(links.offer("pellowmar://account/return?transaction=tx-2&handoff=h"));
    EXPECT_FALSE(links.offer("pellowmar://account/return?performer=tx-1"));
    EXPECT_FALSE(links.offer("pellowmar://slot/3?transaction=tx-1"));
    EXPECT_FALSE(links.offer("pellowmar://ACCOUNT/return?transaction=tx-1"));
    drainEvents();
    EXPECT_FALSE(outcome->done);

    const std::string link = "pellowmar://account/return?transaction=tx-1&handoff=h-9";
    // The matching link is claimed, and it becomes the request's result unchanged.
    EXPECT_TRUE(links.offer(link));
    ASSERT_TRUE(finishes(outcome));
    EXPECT_EQ(outcome->link, link);
    EXPECT_EQ(outcome->error, "");
    EXPECT_FALSE(authorization->requestId().has_value());
    // Late: the request has ended, so the link goes to the app.
    EXPECT_FALSE(links.offer(link));
}

TEST_F(WebSignIn, ASecondRequestWhileOneIsOpenIsRefused)
{
    const auto first = start(transaction("tx-1"));
    // The second request fails at once with INVALID_RESPONSE and opens nothing, while the first
    // stays open and can still finish.
    const auto second = start(transaction("tx-2"));
    ASSERT_TRUE(finishes(second));
    EXPECT_EQ(second->error, "INVALID_RESPONSE");
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(first->done);
    EXPECT_TRUE(links.offer("pellowmar://account/return?transaction=tx-1&handoff=h"));
    ASSERT_TRUE(finishes(first));
    EXPECT_TRUE(first->link.has_value());
}

TEST_F(WebSignIn, RefusedBeforeAnythingOpens)
{
    AccountReply otherPage = transaction();
    otherPage.authorizationURL = "https://appleid.apple.com/auth/authorize";
    AccountReply noPage = transaction();
    noPage.authorizationURL.reset();
    const auto wrongPage = start(otherPage);
    const auto missingPage = start(noPage);
    // The first two fail as INVALID_RESPONSE because the page is not Google's or is missing; the
    // expired one fails as TRANSACTION_EXPIRED. None opens the browser.
    const auto expired = start(transaction("tx-1", -1.0));
    ASSERT_TRUE(finishes(wrongPage) && finishes(missingPage) && finishes(expired));
    EXPECT_EQ(wrongPage->error, "INVALID_RESPONSE");
    EXPECT_EQ(missingPage->error, "INVALID_RESPONSE");
    EXPECT_EQ(expired->error, "TRANSACTION_EXPIRED");
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(authorization->requestId().has_value());
}

TEST_F(WebSignIn, ABrowserThatDoesNotStartIsProviderUnavailable)
{
    // When the opener fails, the request ends as PROVIDER_UNAVAILABLE before any deadline sleep
    // starts.
    browserStarts = false;
    const auto outcome = start(transaction());
    ASSERT_TRUE(finishes(outcome));
    EXPECT_EQ(outcome->error, "PROVIDER_UNAVAILABLE");
    EXPECT_FALSE(authorization->requestId().has_value());
    EXPECT_TRUE(sleeps.requested.empty());
}

TEST_F(WebSignIn, TheDeadlineEndsTheRequestAndANewOneMayStart)
{
    const auto outcome = start(transaction("tx-1", 30.0));
    EXPECT_EQ(sleeps.requested, std::vector<std::chrono::milliseconds> { 30s });
    // Firing the 30 s deadline ends the request as expired, and its return link is declined
    // afterwards.
    sleeps.elapse();
    ASSERT_TRUE(finishes(outcome));
    EXPECT_EQ(outcome->error, "TRANSACTION_EXPIRED");
    EXPECT_FALSE(links.offer("pellowmar://account/return?transaction=tx-1&handoff=h"));

    const auto next = start(transaction("tx-2", std::nullopt));
    // With no expiry, the deadline falls back to Google's 600 s cap.
    EXPECT_EQ(sleeps.requested.back(), 600s);
    EXPECT_TRUE(links.offer("pellowmar://account/return?transaction=tx-2&handoff=h"));
    ASSERT_TRUE(finishes(next));
    EXPECT_TRUE(next->link.has_value());
}

TEST_F(WebSignIn, CancellingTheCallerOrThePageEndsWithCancellation)
{
    CancellationSource caller;
    const auto cancelledByCaller = start(transaction("tx-1"), caller.token());
    caller.cancel();
    ASSERT_TRUE(finishes(cancelledByCaller));
    EXPECT_EQ(cancelledByCaller->error, "cancelled");
    EXPECT_FALSE(authorization->requestId().has_value());

    const auto cancelledByPage = start(transaction("tx-2"));
    // A finish naming another request id is ignored, and the open request keeps waiting.
    authorization->finish(Uuid::random(), std::make_exception_ptr(CancelledError())); // not this request
    drainEvents();
    EXPECT_FALSE(cancelledByPage->done);
    authorization->finish(authorization->requestId(), std::make_exception_ptr(CancelledError()));
    ASSERT_TRUE(finishes(cancelledByPage));
    EXPECT_EQ(cancelledByPage->error, "cancelled");
    // The deadline of an ended request never fires into the next one.
    sleeps.elapse();
    const auto next = start(transaction("tx-3"));
    drainEvents();
    EXPECT_FALSE(next->done);
    // Destroying the authorization ends its open request as cancelled and stops it from claiming
    // the request's return link.
    authorization.reset();
    ASSERT_TRUE(finishes(next));
    EXPECT_EQ(next->error, "cancelled");
    EXPECT_FALSE(links.offer("pellowmar://account/return?transaction=tx-3&handoff=h"));
}

} // namespace
} // namespace pellowmar
