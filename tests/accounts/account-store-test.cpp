/*
 * Checks the store's gate. perform runs one operation at a time and drops any second operation
 * while busy, not queueing it. What an operation throws becomes the shown failure, and the late
 * end of an operation that cancelFlow abandoned changes nothing. heldUntilReleased gives tests an
 * operation that ignores its cancellation and waits until the test wakes it. Other cases cover
 * which failures an app-triggered operation shows, session-ending codes signing out, and the
 * transaction parameter and session adoption helpers.
 */
#include "base/async-wakeup.h"
#include "tests/accounts/account-store-fixture.h"

namespace pellowmar {
namespace {

using test::drainEvents;
using test::runUntil;

// An operation deaf to its cancellation, like a reply already on its way: it
// goes on when the test calls the notifier it leaves in `release`, then fails
// with `code` when there is one.
QCoro::Task<> heldUntilReleased(std::optional<Wakeup::Notifier>* release, std::optional<std::string> code)
{
    // The notifier is stored before the first suspension, so it is already set when the caller's
    // perform returns.
    Wakeup wakeup;
    *release = wakeup.notifier();
    co_await wakeup;
    if (code)
        throw AccountFailure(*code);
}

class AccountStoreGate : public test::AccountStoreFixture {};

TEST_F(AccountStoreGate, ASecondOperationWhileBusyIsDropped)
{
    service.hold("/v1/config");
    store->perform(true, operation(&AccountStore::restore));
    ASSERT_TRUE(runUntil([this] { return !service.requests().empty(); }));
    EXPECT_TRUE(store->busy());

    bool ran = false;
    // Dropped rather than queued: it never runs, even after the first operation ends, and it
    // leaves no failure.
    store->perform(true, [&ran](CancellationToken) -> QCoro::Task<> {
        ran = true;
        throw AccountFailure("RATE_LIMITED");
        co_return;
    });
    EXPECT_FALSE(ran);
    EXPECT_FALSE(store->failure().has_value());

    service.releaseHeld(200, { { "providers", { { "apple", true } } } });
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(store->providers(), (std::map<std::string, bool> { { "apple", true } }));
}

// One throwing case for the gate, with the failure code it should show.
struct ThrownCase {
    const char* name;
    std::function<void()> raise;
    std::optional<std::string> shown; // none: the earlier failure stays
};

// Names each case in gtest's output by its name alone.
void PrintTo(const ThrownCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccountStoreGateErrors : public test::AccountStoreFixture, public ::testing::WithParamInterface<ThrownCase> {};

TEST_P(AccountStoreGateErrors, TurnsWhatIsThrownIntoTheFailure)
{
    // An earlier failure that an operation without clearFailure keeps.
    credentials->refuseReads("session");
    test::runTask(store->loadStoredSession({}));
    ASSERT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");

    const auto raise = GetParam().raise;
    // clearFailure is false, so the keychain failure stays unless the thrown error replaces it.
    perform([raise](CancellationToken) -> QCoro::Task<> {
        raise();
        co_return;
    }, false);
    EXPECT_EQ(failureCode(), GetParam().shown.value_or("KEYCHAIN_UNAVAILABLE"));
    EXPECT_FALSE(store->busy());
}

// An AccountFailure shows its own code, any other exception shows INVALID_RESPONSE, and a
// CancelledError keeps the earlier failure.
INSTANTIATE_TEST_SUITE_P(Cases, AccountStoreGateErrors,
    ::testing::Values(
        ThrownCase { "AccountFailure", [] { throw AccountFailure("IDENTITY_CONFLICT"); }, "IDENTITY_CONFLICT" },
        ThrownCase { "OtherErrorIsInvalidResponse", [] { throw std::runtime_error("odd"); }, "INVALID_RESPONSE" },
        ThrownCase { "CancellationShowsNothing", [] { throw CancelledError(); }, std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountStoreGate, CancellingWhileSuspendedLeavesNothingChanged)
{
    credentials->setSession("tok-1");
    test::runTask(store->loadStoredSession({}));
    service.reply("/v1/config", { { "providers", { { "google", true } } } });
    service.hold("/v1/session");
    store->perform(true, operation(&AccountStore::restore));
    ASSERT_TRUE(runUntil([this] { return !service.requestsTo("/v1/session").empty(); }));
    // cancelFlow must change the revision, which lets late results of the old operation be told
    // apart.
    const Uuid before = store->revision();

    store->cancelFlow();
    EXPECT_FALSE(store->busy());
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_NE(store->revision(), before);

    // The next operation may start at once; the late answer of the old one
    // changes nothing.
    bool started = false;
    store->perform(true, [&started](CancellationToken) -> QCoro::Task<> {
        started = true;
        co_return;
    });
    EXPECT_TRUE(started);
    // A late 401 after the cancel neither signs out nor shows a failure.
    service.releaseHeld(401, { { "error", "SESSION_EXPIRED" } });
    test::runUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_FALSE(store->account().has_value());
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(store->token(), "tok-1");
    EXPECT_EQ(credentials->text("session"), "tok-1");
}

TEST_F(AccountStoreGate, ALateEndOfAnAbandonedOperationLeavesTheRunningOneAlone)
{
    std::optional<Wakeup::Notifier> first;
    std::optional<Wakeup::Notifier> second;
    // The first operation will end with RATE_LIMITED, but cancelFlow abandons it before the second
    // starts.
    store->perform(true, [&first](CancellationToken) { return heldUntilReleased(&first, "RATE_LIMITED"); });
    ASSERT_TRUE(first.has_value());
    store->cancelFlow();
    store->perform(true, [&second](CancellationToken) { return heldUntilReleased(&second, std::nullopt); });
    ASSERT_TRUE(second.has_value());

    // The abandoned operation ends, with a failure, while the second runs.
    (*first)();
    drainEvents();
    EXPECT_TRUE(store->busy());
    EXPECT_FALSE(store->failure().has_value());
    bool third = false;
    // Dropped, because the second operation still holds the gate.
    store->perform(true, [&third](CancellationToken) -> QCoro::Task<> {
        third = true;
        co_return;
    });
    EXPECT_FALSE(third);

    (*second)();
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_FALSE(store->failure().has_value());
}

// One failure of an app-triggered operation, and whether the store should show it.
struct UnaskedCase {
    const char* name;
    std::function<void()> raise;
    bool shown;
};

void PrintTo(const UnaskedCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccountStoreUnasked : public test::AccountStoreFixture, public ::testing::WithParamInterface<UnaskedCase> {};

// What the app starts by itself shows only what the user must act on; the
// same failure of an operation the user asked for is always shown.
TEST_P(AccountStoreUnasked, ShowsOnlyWhatTheUserMustActOn)
{
    const auto raise = GetParam().raise;
    const auto failing = [raise](CancellationToken) -> QCoro::Task<> {
        raise();
        co_return;
    };
    // Started by the app rather than the user.
    store->perform(true, failing, AccountStore::Trigger::app);
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_EQ(store->failure().has_value(), GetParam().shown);

    // The same failure from the fixture's perform, which passes no trigger, is always shown.
    perform(failing);
    EXPECT_TRUE(store->failure().has_value());
}

// Unreachable service, service refusals and other errors stay hidden; keychain problems and an
// ended session are shown.
INSTANTIATE_TEST_SUITE_P(Cases, AccountStoreUnasked,
    ::testing::Values(
        UnaskedCase { "UnreachableService", [] { throw AccountFailure("NETWORK_UNKNOWN"); }, false },
        UnaskedCase { "ServiceRefusal", [] { throw AccountFailure("MAINTENANCE"); }, false },
        UnaskedCase { "OtherError", [] { throw std::runtime_error("odd"); }, false },
        UnaskedCase { "LockedKeyring", [] { throw AccountFailure::keychain(KeychainProblem::locked); }, true },
        UnaskedCase { "NoKeyringService", [] { throw AccountFailure::keychain(KeychainProblem::noService); }, true },
        UnaskedCase { "SessionEnded", [] { throw AccountFailure("SESSION_EXPIRED"); }, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountStoreGate, AnUnaskedSessionEndSignsOut)
{
    signedInAs("tok-1");
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    // Even when app-triggered and without clearing the failure, an ended session signs out.
    store->perform(false, operation(&AccountStore::refreshAccount), AccountStore::Trigger::app);
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_EQ(failureCode(), "SESSION_EXPIRED");
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(credentials->text("session").has_value());
}

TEST_F(AccountStoreGate, SessionEndingCodeSignsOutAndResetsTheFlow)
{
    signedInAs("tok-1");
    // ACCOUNT_DELETED also ends the session, and the flow goes back to the account page.
    service.reply("/v1/session", 401, { { "error", "ACCOUNT_DELETED" } });
    perform(&AccountStore::refreshAccount);
    EXPECT_EQ(failureCode(), "ACCOUNT_DELETED");
    EXPECT_EQ(store->page(), AccountStore::Page::account);
    EXPECT_FALSE(store->account().has_value());
    EXPECT_FALSE(store->token().has_value());
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(credentials->text("session").has_value());
}

TEST_F(AccountStoreGate, SessionEndingCodeWithARefusingKeychainShowsTheKeychain)
{
    signedInAs("tok-1");
    // The session delete is refused, so the keychain failure replaces SESSION_EXPIRED; the account
    // is cleared but the token stays.
    credentials->refuseWrites("session");
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    perform(&AccountStore::refreshAccount);
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_FALSE(store->account().has_value());
    EXPECT_EQ(store->token(), "tok-1");
    EXPECT_TRUE(store->hasCredential());
}

TEST_F(AccountStoreGate, TransactionParametersNameOnlyWhatIsKnown)
{
    AccountReply withoutId;
    withoutId.ownerSecret = "secret";
    // Only the fields that are set appear in the body.
    EXPECT_EQ(store->transactionParameters(withoutId), (AccountBody { { "ownerSecret", std::string("secret") } }));

    AccountReply withId;
    withId.transactionId = "t-1";
    EXPECT_EQ(store->transactionParameters(withId), (AccountBody { { "transactionId", std::string("t-1") } }));
}

TEST_F(AccountStoreGate, AdoptingNeedsTokenAndAccountAndAWritableKeychain)
{
    AccountReply tokenOnly;
    tokenOnly.sessionToken = "new";
    // A token without an account is refused before anything is written.
    EXPECT_THROW(test::runTask(store->adoptSession(tokenOnly, {})), AccountFailure);
    EXPECT_FALSE(credentials->text("session").has_value());
    EXPECT_FALSE(store->hasCredential());

    AccountReply full = tokenOnly;
    full.account = PellowmarAccount { "a", {}, {}, 0 };
    credentials->refuseWrites("session");
    // With the session write refused, adoption throws and sets neither the credential nor the
    // account.
    EXPECT_THROW(test::runTask(store->adoptSession(full, {})), AccountFailure);
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(store->account().has_value());

    credentials->refuseWrites("session", false);
    // With the token and account present and the write allowed, adoption stores the token and sets
    // both.
    test::runTask(store->adoptSession(full, {}));
    EXPECT_EQ(credentials->text("session"), "new");
    EXPECT_EQ(store->token(), "new");
    EXPECT_TRUE(store->hasCredential());
    EXPECT_EQ(store->account(), full.account);
}

} // namespace
} // namespace pellowmar
