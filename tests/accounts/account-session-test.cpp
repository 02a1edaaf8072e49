/*
 * Exercises how the account store restores, refreshes and ends a session against the fixture's
 * scripted service and in-memory credentials. Each test seeds the credentials, reads the stored
 * token with loadStoredSession, then passes restore, refreshAccount or signOut through the store's
 * gate and runs the event loop until the store is idle. It then checks the requests the service
 * saw, the store's token, account and failure, and what is left in the credential items. Held
 * keychain calls show that a waiting read or delete keeps the store busy while the event loop's
 * timers still fire. Revocation tests show that signed-out tokens are kept in a stored list and
 * retired through logout requests.
 */
#include "accounts/account-page-state.h"
#include "tests/accounts/account-store-fixture.h"
#include "tests/support/eventually.h"

namespace pellowmar {
namespace {

using test::runUntil;

class AccountSession : public test::AccountStoreFixture {};

TEST_F(AccountSession, RestoreWithoutTokenAsksForNoSession)
{
    service.reply("/v1/config", { { "providers", { { "apple", true }, { "google", false } } } });
    // With no stored session item the store has no credential, so the restore below sends only the
    // configuration request.
    test::runTask(store->loadStoredSession({}));
    EXPECT_FALSE(store->hasCredential());
    perform(&AccountStore::restore);
    EXPECT_EQ(service.paths(), std::vector<std::string> { "/v1/config" });
    // Without a token the configuration request carries no authorization header.
    EXPECT_FALSE(service.requests().front().hasHeader("authorization"));
    EXPECT_EQ(store->providers(), (std::map<std::string, bool> { { "apple", true }, { "google", false } }));
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_FALSE(store->account().has_value());
}

TEST_F(AccountSession, RestoreWithTokenFetchesTheAccount)
{
    // A token with non-ASCII bytes, to show that it reaches the bearer header unchanged.
    credentials->setSession("tok-\xe4\xbc\x9a");
    test::runTask(store->loadStoredSession({}));
    EXPECT_TRUE(store->hasCredential());
    // Loading only reads the token; the account arrives with the restore.
    EXPECT_FALSE(store->account().has_value());
    service.reply("/v1/config", Json::object());
    service.reply("/v1/session", { { "account", test::accountJson("acct-9") } });
    perform(&AccountStore::restore);
    ASSERT_TRUE(store->account().has_value());
    EXPECT_EQ(store->account()->accountId, "acct-9");
    // The configuration reply has no providers key, so the provider map stays empty.
    EXPECT_TRUE(store->providers().empty());
    ASSERT_EQ(service.requestsTo("/v1/session").size(), 1u);
    EXPECT_EQ(test::FakeAccountService::bearer(service.requestsTo("/v1/session").front()), "tok-\xe4\xbc\x9a");
}

TEST_F(AccountSession, ExpiredSessionSignsOut)
{
    credentials->setSession("tok-old");
    test::runTask(store->loadStoredSession({}));
    service.reply("/v1/config", Json::object());
    // A 401 with SESSION_EXPIRED makes the restore delete the stored session and drop the
    // in-memory token as well as showing the failure.
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    perform(&AccountStore::restore);
    EXPECT_EQ(failureCode(), "SESSION_EXPIRED");
    EXPECT_FALSE(credentials->text("session").has_value());
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(store->token().has_value());
}

TEST_F(AccountSession, TokenThatIsNotTextCountsAsNone)
{
    // An item that is not valid text counts as no session and raises no failure.
    credentials->set(Bytes { 0xff, 0xfe }, "session");
    test::runTask(store->loadStoredSession({}));
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(store->failure().has_value());
}

TEST_F(AccountSession, RefusingKeychainAtLaunchShowsItAndStaysSignedOut)
{
    credentials->setSession("tok");
    // The item exists but cannot be read, which the load reports as the keychain failure.
    credentials->refuseReads("session");
    test::runTask(store->loadStoredSession({}));
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_FALSE(store->hasCredential());

    // The restore reads the item again and fails the same way, before asking
    // the service anything.
    perform(&AccountStore::restore);
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountSession, AKeychainWaitingForItsUnlockHoldsNeitherTheMainThreadNorTheEnd)
{
    credentials->setSession("tok");
    service.reply("/v1/config", Json::object());
    service.reply("/v1/session", { { "account", test::accountJson("acct-1") } });
    // Held, every keychain call waits until hold(false) releases it.
    credentials->hold();
    // The launch's order: the stored session, then the restore, through the
    // gate; the main thread's timers keep running meanwhile.
    store->perform(true, [store = store.get()](CancellationToken cancel) -> QCoro::Task<> {
        co_await store->loadStoredSession(cancel);
        co_await store->restore(std::move(cancel));
    });
    // Twelve timer firings while the read is held show that the main thread is not blocked.
    ASSERT_TRUE(test::timersFire(12));
    EXPECT_TRUE(store->busy());
    EXPECT_FALSE(store->hasCredential());
    EXPECT_TRUE(service.requests().empty());

    // Unlocked: the session and the account follow.
    credentials->hold(false);
    ASSERT_TRUE(test::runUntil([this] { return !store->busy(); }));
    EXPECT_TRUE(store->hasCredential());
    EXPECT_EQ(store->account()->accountId, "acct-1");
    EXPECT_EQ(failureCode(), std::nullopt);

    // A store that goes while the keychain waits takes the wait with it.
    credentials->hold();
    // A restore's session read is held, then the store is destroyed under it.
    store->perform(true, operation(&AccountStore::restore));
    ASSERT_TRUE(test::runUntil([this] { return credentials->held() == 1; }));
    const auto started = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_TRUE(test::eventually([this] { return credentials->held() == 0; }, std::chrono::seconds(5)))
        << "the keychain read did not give up";
    // Giving up must take under a second, even though eventually would wait up to five.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

// The keychain asks to be unlocked when the user signs out: the window goes on
// (its timers fire), the store shows that it waits, a second sign-out is the
// same one, and the answer comes when the prompt ends: the keychain's failure
// with the user still signed in when it stays locked, signed out once it
// opens.
TEST_F(AccountSession, ASignOutWaitingForTheKeychainIsAnsweredWhenTheWaitEnds)
{
    signedInAs("tok-1");
    service.reply("/v1/logout", Json::object());
    // The first pass leaves the keychain locked and the second unlocks it; the single logout reply
    // serves the pass that reaches the service.
    for (const bool unlocked : {false, true}) {
        SCOPED_TRACE(unlocked ? "unlocked" : "left locked");
        // The failure shown before the sign-out, which waiting must not change.
        const auto shown = failureCode();
        credentials->hold();
        store->signOut();
        // The second call joins the first, so held() stays at 1.
        store->signOut();
        // One call waits, whatever the load, and the window goes on meanwhile.
        ASSERT_TRUE(runUntil([this] { return credentials->held() == 1; }));
        ASSERT_TRUE(test::timersFire(12));
        EXPECT_EQ(credentials->held(), 1);
        EXPECT_TRUE(store->busy());
        EXPECT_TRUE(store->hasCredential());
        EXPECT_EQ(failureCode(), shown);

        // In the locked pass every released call is refused, so the held delete fails.
        credentials->refuseAll(!unlocked);
        credentials->hold(false);
        ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
        // Refusals are turned off again so that the checks below can read the items.
        credentials->refuseAll(false);
        if (!unlocked) {
            // The page state turns the keychain failure into its text, and the user stays signed
            // in with the session item intact.
            EXPECT_EQ(accountPageState(AccountPageInputs::of(*store, AccountSection::all)).failureText,
                "无法访问系统密钥环，请解锁后重试。");
            EXPECT_TRUE(store->account().has_value());
            EXPECT_EQ(credentials->text("session"), "tok-1");
            continue;
        }
        EXPECT_EQ(failureCode(), std::nullopt);
        EXPECT_FALSE(store->hasCredential());
        EXPECT_FALSE(store->account().has_value());
        EXPECT_FALSE(credentials->text("session").has_value());
    }
    // Only the unlocked pass stored and retired tok-1, so exactly one logout is sent.
    ASSERT_TRUE(runUntil([this] { return !storedRevocations().has_value(); }));
    EXPECT_EQ(logoutBearers(), std::vector<std::string> {"tok-1"});
}

// A session the service ended leaves the page at once; the token goes once
// the keychain has deleted it, and the operation stays busy until then.
TEST_F(AccountSession, AnEndedSessionLeavesOnceTheKeychainHasDeletedIt)
{
    signedInAs("tok-1");
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    credentials->hold();
    // The 401 ends the session, and the session delete that follows waits on the held keychain.
    store->perform(true, operation(&AccountStore::refreshAccount));
    ASSERT_TRUE(runUntil([this] { return credentials->held() == 1; }));
    ASSERT_TRUE(test::timersFire(12));
    // The account and the failure change before the delete finishes, but the credential stays
    // until it is done.
    EXPECT_FALSE(store->account().has_value());
    EXPECT_EQ(failureCode(), "SESSION_EXPIRED");
    EXPECT_TRUE(store->busy());
    EXPECT_TRUE(store->hasCredential());

    credentials->hold(false);
    ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(credentials->text("session").has_value());
    EXPECT_EQ(failureCode(), "SESSION_EXPIRED");
}

TEST_F(AccountSession, FailedConfigurationStopsTheRestore)
{
    signedInAs("tok-1");
    // An entry that should still be stored after a failed restore.
    storeRevocations({ "old" });
    service.reply("/v1/config", 503, { { "error", "MAINTENANCE" } });
    const auto before = service.requests().size();
    perform(&AccountStore::restore);
    EXPECT_EQ(failureCode(), "MAINTENANCE");
    // The three providers from signedInAs remain, and only the configuration request was added, so
    // neither the session fetch nor revocation retirement ran.
    EXPECT_EQ(store->providers().size(), 3u);
    EXPECT_EQ(service.requests().size(), before + 1);
    EXPECT_EQ(storedRevocations(), std::vector<std::string> { "old" });
}

TEST_F(AccountSession, RevocationsAreRetiredInOrderAndKeptWhenRefused)
{
    storeRevocations({ "refused", "accepted" });
    // The service refuses only the token named refused, with the same 401 a restore would treat as
    // an ended session.
    service.on("/v1/logout", [](const test::HttpRequest& request) {
        if (test::FakeAccountService::bearer(request) == "refused")
            return test::HttpResponse::json(401, R"({"error":"SESSION_EXPIRED"})");
        return test::HttpResponse::json(200, "{}");
    });
    service.reply("/v1/config", Json::object());
    perform(&AccountStore::restore);
    // Logout requests follow list order, each with an empty JSON body.
    EXPECT_EQ(logoutBearers(), (std::vector<std::string> { "refused", "accepted" }));
    for (const auto& request : service.requestsTo("/v1/logout"))
        EXPECT_EQ(request.body, "{}");
    // Only the accepted token leaves the list.
    EXPECT_EQ(storedRevocations(), std::vector<std::string> { "refused" });
    // A refused retirement is no failure of the restore.
    EXPECT_FALSE(store->failure().has_value());
}

TEST_F(AccountSession, ATokenListedTwiceLeavesWithOneAcceptance)
{
    // The same token listed twice needs only one accepted logout.
    storeRevocations({ "twice", "twice" });
    service.reply("/v1/logout", Json::object());
    service.on("/v1/config", [](const test::HttpRequest&) { return test::HttpResponse::json(200, "{}"); });
    perform(&AccountStore::restore);
    EXPECT_FALSE(storedRevocations().has_value());
    // An emptied list deletes the item rather than storing an empty array.
    EXPECT_FALSE(credentials->items().contains("revocations"));
}

TEST_F(AccountSession, SignOutMovesTheTokenToTheRevocationsAndRetiresIt)
{
    signedInAs("tok-1");
    storeRevocations({ "earlier" });
    // Logout requests are held, so the local sign-out can be checked before any retirement
    // completes.
    service.hold("/v1/logout");
    signOut();
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(store->account().has_value());
    EXPECT_FALSE(credentials->text("session").has_value());
    // The token is appended after the revocations already stored.
    EXPECT_EQ(storedRevocations(), (std::vector<std::string> { "earlier", "tok-1" }));

    ASSERT_TRUE(runUntil([this] { return service.requestsTo("/v1/logout").size() == 1; }));
    // A reply is set up before the release so that the retirement can go on to tok-1.
    service.reply("/v1/logout", Json::object());
    service.releaseHeld(200, Json::object());
    ASSERT_TRUE(runUntil([this] { return !storedRevocations().has_value(); }));
    EXPECT_EQ(logoutBearers(), (std::vector<std::string> { "earlier", "tok-1" }));
}

TEST_F(AccountSession, SignOutDuringAnOperationDropsItsLateResult)
{
    signedInAs("tok-1");
    service.hold("/v1/session");
    store->perform(true, operation(&AccountStore::refreshAccount));
    // Two requests because signedInAs already fetched the session once.
    ASSERT_TRUE(runUntil([this] { return service.requestsTo("/v1/session").size() == 2; }));
    service.reply("/v1/logout", Json::object());
    signOut();
    EXPECT_FALSE(store->hasCredential());

    // The account that arrives after the sign-out is dropped, and no failure appears.
    service.releaseHeld(200, { { "account", test::accountJson("acct-late") } });
    ASSERT_TRUE(runUntil([this] { return !storedRevocations().has_value(); }));
    EXPECT_FALSE(store->account().has_value());
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(logoutBearers(), std::vector<std::string> { "tok-1" });
}

TEST_F(AccountSession, SignOutWhileSignedOutWritesNothing)
{
    // The refused read leaves a failure on a signed-out store.
    credentials->refuseReads("session");
    test::runTask(store->loadStoredSession({}));
    credentials->refuseReads("session", false);
    ASSERT_TRUE(store->failure().has_value());
    signOut();
    // Signing out while signed out clears the failure, writes no item and sends no request, even
    // after 50 ms of running the event loop.
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_TRUE(credentials->items().empty());
    EXPECT_EQ(store->page(), AccountStore::Page::account);
    runUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountSession, SignOutWithARefusingKeychainStaysSignedIn)
{
    signedInAs("tok-1");
    // With the revocation list unwritable the sign-out stops before touching the session.
    credentials->refuseWrites("revocations");
    signOut();
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_TRUE(store->hasCredential());
    EXPECT_TRUE(store->account().has_value());
    EXPECT_EQ(credentials->text("session"), "tok-1");
    EXPECT_FALSE(storedRevocations().has_value());

    // A refused session delete keeps the list that was already written.
    credentials->refuseWrites("revocations", false);
    // This time the list is written but the session delete is refused, and the written list is
    // kept.
    credentials->refuseWrites("session");
    signOut();
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_TRUE(store->hasCredential());
    EXPECT_EQ(storedRevocations(), std::vector<std::string> { "tok-1" });
}

// Whether a keyring runs decides what the user is told to do, wherever the
// store meets the refusal.
TEST_F(AccountSession, TheKeychainProblemReachesTheShownFailure)
{
    signedInAs("tok-1");
    // The problem kind must survive through both loadStoredSession and signOut.
    credentials->refuseAll(true, KeychainProblem::noService);
    const auto shownProblem = [this] {
        return store->failure() ? store->failure()->keychainProblem() : std::nullopt;
    };

    test::runTask(store->loadStoredSession({}));
    EXPECT_EQ(shownProblem(), KeychainProblem::noService);
    signOut();
    EXPECT_EQ(shownProblem(), KeychainProblem::noService);
    EXPECT_TRUE(store->hasCredential());

    // Here the refusal comes from the session delete that follows a 401 during the refresh.
    credentials->refuseAll(true, KeychainProblem::locked);
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    perform(&AccountStore::refreshAccount);
    EXPECT_EQ(shownProblem(), KeychainProblem::locked);
    EXPECT_TRUE(store->hasCredential());
}

TEST_F(AccountSession, RefreshWithoutAccountKeepsTheToken)
{
    signedInAs("tok-1");
    // A reply without an account clears the account but keeps the token and shows no failure.
    service.reply("/v1/session", Json::object());
    perform(&AccountStore::refreshAccount);
    EXPECT_FALSE(store->account().has_value());
    EXPECT_TRUE(store->hasCredential());
    EXPECT_FALSE(store->failure().has_value());
}

TEST_F(AccountSession, RefreshWithoutTokenClearsTheAccountWithoutARequest)
{
    // Without a token the refresh sends nothing and only clears the account.
    perform(&AccountStore::refreshAccount);
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(store->account().has_value());
}

} // namespace
} // namespace pellowmar
