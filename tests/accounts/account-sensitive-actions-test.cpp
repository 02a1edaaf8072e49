/*
 * Drives AccountStore through its sensitive actions (delete, passkey-add, passkey-remove and link)
 * against the fixture's fake service. Each action first needs a proof. requestSensitiveAction
 * records the action and shows the reauth page. startReauth then runs a start, status and finish
 * transaction whose finish reply supplies the proof, and the store moves to the action's
 * confirmation page. The action's own request carries that proof. The tests check the bodies and
 * bearer tokens of the requests, the page, the pending-flow flag and the failure code after each
 * step.
 */
#include "tests/accounts/account-store-fixture.h"

namespace pellowmar {
namespace {

using test::runUntil;
using Page = AccountStore::Page;

// The account store of a signed-in user on the way through a sensitive action.
class SensitiveActions : public test::AccountStoreFixture {
protected:
    // Every test starts signed in with token tok-1, which the bearer checks below expect.
    void SetUp() override { signedInAs("tok-1"); }

    void startReauth(const std::string& provider)
    {
        // Runs the store's startReauth through the fixture's perform. The transaction helper
        // returning is passed along, and the cancellation token is forwarded.
        perform([this, provider](CancellationToken cancel) {
            return store->startReauth(provider, returningForTransaction(), std::move(cancel));
        });
    }
    // A reauthentication the service verifies and proves with `proof`.
    void reauthenticate(const std::string& provider, const std::string& proof = "proof-1")
    {
        service.reply("/v1/oauth/start", startedTransaction("re-1"));
        service.reply("/v1/passkey/start", startedTransaction("re-1", passkeyPage()));
        service.reply("/v1/transaction/status", { { "status", "verified" } });
        service.reply("/v1/transaction/finish", { { "proof", proof } });
        startReauth(provider);
    }
    // Shorthand for perform with a member of AccountStore, such as deleteAccount or
    // recheckOutcome.
    void run(Member member) { perform(member); }
    void startPasskey(bool registerPasskey)
    {
        // registerPasskey true asks the service to register a passkey (purpose register). False is
        // a passkey sign-in (purpose login).
        perform([this, registerPasskey](CancellationToken cancel) {
            return store->startPasskey(registerPasskey, returningForTransaction(), std::move(cancel));
        });
    }
    // The authorization page handed back by scripted passkey starts.
    static std::string passkeyPage() { return "https://account.pellowmar.dev/passkeys"; }
};

TEST_F(SensitiveActions, RequestingAnActionStartsOverWithoutAProof)
{
    // The first delete runs through to its confirmation page, so that a proof is held before the
    // next request.
    store->requestSensitiveAction("delete");
    reauthenticate("apple");
    ASSERT_EQ(store->proof(), "proof-1");
    ASSERT_EQ(store->page(), Page::deleteConfirm);

    // A proof never serves another action.
    store->requestSensitiveAction("passkey-remove", "pk-1");
    EXPECT_FALSE(store->proof().has_value());
    EXPECT_EQ(store->sensitiveAction(), "passkey-remove");
    EXPECT_EQ(store->credentialId(), "pk-1");
    EXPECT_EQ(store->page(), Page::reauth);

    // Nothing at all while an operation runs, not even the failure.
    service.reply("/v1/session", 429, { { "error", "RATE_LIMITED" } });
    // A 429 refresh leaves a failure in place, so the test can see that the later, ignored request
    // did not clear it either.
    perform(&AccountStore::refreshAccount);
    service.hold("/v1/session");
    // Starts a refresh directly on the store while /v1/session is held, so an operation is still
    // running when the next request arrives.
    store->perform(false, operation(&AccountStore::refreshAccount));
    store->requestSensitiveAction("delete");
    EXPECT_EQ(store->sensitiveAction(), "passkey-remove");
    EXPECT_EQ(failureCode(), "RATE_LIMITED");
    store->cancelFlow();
}

// A reauthentication start case: the action, and the endpoint and body its start request must use.
struct ReauthCase {
    std::string name;
    std::string action;
    std::optional<std::string> credentialId;
    bool pendingLink; // a link transaction waits for the proof
    std::string provider;
    std::string path;
    nlohmann::json body; // keys in no particular order
};

void PrintTo(const ReauthCase& c, std::ostream* out)
{
    *out << c.name;
}

class ReauthStart : public SensitiveActions, public ::testing::WithParamInterface<ReauthCase> {};

// With pendingLink, a Google sign-in whose transaction comes back verified with purpose link puts
// the store into the link action by itself. Otherwise the action is requested directly.
TEST_P(ReauthStart, NamesTheActionAndWhatItConcerns)
{
    const auto& c = GetParam();
    if (c.pendingLink) {
        service.reply("/v1/oauth/start", startedTransaction("tx-link"));
        service.reply("/v1/transaction/status", { { "status", "verified" }, { "purpose", "link" } });
        perform([this](CancellationToken cancel) { return store->signIn("google", true, returningForTransaction(), std::move(cancel)); });
        ASSERT_EQ(store->sensitiveAction(), "link");
    } else {
        store->requestSensitiveAction(c.action, c.credentialId);
    }
    // The count is taken first because the pending-link setup has already posted once to
    // /v1/oauth/start.
    const auto before = bodiesTo(c.path).size();
    // A 429 reply stops the flow right after the start request, so only that request's body is
    // checked. The retryAfter value of 3 must reach the failure.
    service.reply(c.path, 429, { { "error", "RATE_LIMITED" }, { "retryAfter", 3 } });
    startReauth(c.provider);
    ASSERT_EQ(bodiesTo(c.path).size(), before + 1);
    EXPECT_EQ(bodiesTo(c.path).back(), c.body);
    EXPECT_EQ(test::FakeAccountService::bearer(service.requestsTo(c.path).back()), "tok-1");
    ASSERT_TRUE(store->failure().has_value());
    EXPECT_EQ(store->failure()->retryAfter(), 3);
}

// Passkey starts name no provider. passkey-remove adds its credentialId. A link with a pending
// transaction names that transaction's id and owner secret (tx-link, owner-tx-link). A link
// without one sends just the action and purpose.
INSTANTIATE_TEST_SUITE_P(Table, ReauthStart,
    ::testing::Values(
        ReauthCase { "DeleteWithApple", "delete", std::nullopt, false, "apple", "/v1/oauth/start",
            { { "action", "delete" }, { "provider", "apple" }, { "purpose", "reauth" } } },
        ReauthCase { "PasskeyRemoveWithGoogle", "passkey-remove", "pk-7", false, "google", "/v1/oauth/start",
            { { "action", "passkey-remove" }, { "credentialId", "pk-7" }, { "provider", "google" }, { "purpose", "reauth" } } },
        ReauthCase { "DeleteWithPasskey", "delete", std::nullopt, false, "passkey", "/v1/passkey/start",
            { { "action", "delete" }, { "purpose", "reauth" } } },
        ReauthCase { "LinkNamesItsTransaction", "link", std::nullopt, true, "apple", "/v1/oauth/start",
            { { "action", "link" }, { "provider", "apple" }, { "purpose", "reauth" }, { "targetOwnerSecret", "owner-tx-link" },
                { "targetTransactionId", "tx-link" } } },
        ReauthCase { "LinkWithoutTransaction", "link", std::nullopt, false, "passkey", "/v1/passkey/start",
            { { "action", "link" }, { "purpose", "reauth" } } }),
    [](const auto& info) { return info.param.name; });

TEST_F(SensitiveActions, AReauthenticationWithoutActionOrProofFails)
{
    // With no action requested, startReauth fails before sending anything.
    startReauth("apple");
    EXPECT_EQ(failureCode(), "INVALID_RESPONSE");
    EXPECT_EQ(service.requestsTo("/v1/oauth/start").size(), 0u);

    store->requestSensitiveAction("delete");
    service.reply("/v1/oauth/start", startedTransaction("re-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" } });
    // A finish reply with no proof also fails, and the test expects the store to stay on reauth
    // with its flow pending.
    service.reply("/v1/transaction/finish", Json::object());
    startReauth("google");
    EXPECT_EQ(failureCode(), "INVALID_RESPONSE");
    EXPECT_FALSE(store->proof().has_value());
    EXPECT_EQ(store->page(), Page::reauth);
    EXPECT_TRUE(store->hasPendingFlow());
    // The reauthentication's finish sends its parameters and nothing else.
    EXPECT_EQ(bodiesTo("/v1/transaction/finish").back(),
        (Body { { "transactionId", "re-1" }, { "handoff", "handoff-1" }, { "ownerSecret", "owner-re-1" } }));
}

// After the proof arrives, the store forgets the reauthentication transaction but keeps the link
// transaction. The confirming finish then combines both: the link's transactionId and owner
// secret, plus the reauthentication's proof.
TEST_F(SensitiveActions, ALinkIsConfirmedWithTheProofOfItsReauthentication)
{
    service.reply("/v1/oauth/start", startedTransaction("tx-link"));
    // This reply, with purpose link and returning true, is what sends the sign-in to the reauth
    // page instead of completing.
    service.reply("/v1/transaction/status", { { "status", "verified" }, { "purpose", "link" }, { "returning", true } });
    perform([this](CancellationToken cancel) { return store->signIn("google", true, returningForTransaction(), std::move(cancel)); });
    ASSERT_EQ(store->page(), Page::reauth);

    service.reply("/v1/oauth/start", startedTransaction("re-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" } });
    service.reply("/v1/transaction/finish", { { "proof", "proof-link" } });
    startReauth("apple");
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(store->page(), Page::linkConfirm);
    EXPECT_FALSE(store->reauthTransaction().has_value());
    ASSERT_TRUE(store->transaction().has_value());

    service.reply("/v1/transaction/finish", { { "status", "linked" }, { "account", test::accountJson("acct-1", { "apple", "google" }) } });
    perform([this](CancellationToken cancel) { return store->confirmChoice(true, std::move(cancel)); });
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(bodiesTo("/v1/transaction/finish").back(),
        (Body { { "action", "link" }, { "confirm", true }, { "handoff", "handoff-1" }, { "ownerSecret", "owner-tx-link" },
            { "proof", "proof-link" }, { "transactionId", "tx-link" } }));
    EXPECT_EQ(store->account()->identities.size(), 2u);
    EXPECT_EQ(store->page(), Page::account);
    // A successful link uses up the proof and keeps the original session token.
    EXPECT_FALSE(store->proof().has_value());
    EXPECT_EQ(store->token(), "tok-1");
}

TEST_F(SensitiveActions, AddingAPasskeyAsksForAProofFirst)
{
    // For a register start, PROOF_INVALID is not shown as a failure. Instead the store asks for
    // reauthentication under the action passkey-add.
    service.reply("/v1/passkey/start", 403, { { "error", "PROOF_INVALID" } });
    startPasskey(true);
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(store->page(), Page::reauth);
    EXPECT_EQ(store->sensitiveAction(), "passkey-add");
    EXPECT_EQ(bodiesTo("/v1/passkey/start").back(), (Body { { "purpose", "register" } }));

    reauthenticate("passkey", "proof-add");
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_EQ(store->page(), Page::account);
    EXPECT_EQ(store->proof(), "proof-add");
    // Nothing goes on by itself.
    const auto sent = service.requests().size();
    // After events drain, the request count is unchanged, so holding the proof starts no
    // registration on its own.
    test::drainEvents();
    EXPECT_EQ(service.requests().size(), sent);

    service.reply("/v1/passkey/start", startedTransaction("pk-tx", passkeyPage()));
    service.reply("/v1/transaction/status", { { "status", "verified" }, { "type", "passkey" } });
    service.reply("/v1/transaction/finish", { { "status", "passkey-added" }, { "account", test::accountJson("acct-1", { "apple" }, { "pk-1", "pk-2" }) } });
    startPasskey(true);
    EXPECT_FALSE(store->failure().has_value());
    // The second start and its finish carry the proof. The finish's action is login, and once the
    // passkey is added the proof and action are both cleared.
    EXPECT_EQ(bodiesTo("/v1/passkey/start").back(), (Body { { "proof", "proof-add" }, { "purpose", "register" } }));
    EXPECT_EQ(bodiesTo("/v1/transaction/finish").back().value("proof", ""), "proof-add");
    EXPECT_EQ(bodiesTo("/v1/transaction/finish").back().value("action", ""), "login");
    EXPECT_EQ(store->account()->passkeys.size(), 2u);
    EXPECT_FALSE(store->proof().has_value());
    EXPECT_FALSE(store->sensitiveAction().has_value());
}

// The same refusal on a passkey sign-in has no action to prove. The failure is shown, and the
// store stays on the account page.
TEST_F(SensitiveActions, APasskeySignInRefusedForItsProofShowsTheFailure)
{
    service.reply("/v1/passkey/start", 403, { { "error", "PROOF_INVALID" } });
    startPasskey(false);
    EXPECT_EQ(failureCode(), "PROOF_INVALID");
    EXPECT_EQ(store->page(), Page::account);
    EXPECT_EQ(bodiesTo("/v1/passkey/start").back(), (Body { { "purpose", "login" } }));
}

TEST_F(SensitiveActions, RemovingAPasskey)
{
    store->requestSensitiveAction("passkey-remove", "pk-1");
    reauthenticate("google", "proof-rm");
    ASSERT_EQ(store->page(), Page::passkeyRemoveConfirm);

    // A failed removal keeps everything for another try or the outcome query.
    service.reply("/v1/passkey/remove", 401, { { "error", "PROOF_INVALID" } });
    run(&AccountStore::removePasskey);
    EXPECT_EQ(failureCode(), "PROOF_INVALID");
    EXPECT_EQ(store->page(), Page::passkeyRemoveConfirm);
    EXPECT_EQ(store->credentialId(), "pk-1");
    EXPECT_TRUE(store->hasPendingFlow());

    // The outcome query: not removed yet changes nothing; removed ends it.
    service.reply("/v1/passkey/remove/status", { { "status", "pending" } });
    run(&AccountStore::recheckOutcome);
    EXPECT_EQ(store->page(), Page::passkeyRemoveConfirm);
    // Only the passkey-removed status ends the flow. The query carries the credential and proof,
    // with the session's bearer token.
    service.reply("/v1/passkey/remove/status", { { "status", "passkey-removed" }, { "account", test::accountJson("acct-1") } });
    run(&AccountStore::recheckOutcome);
    EXPECT_EQ(bodiesTo("/v1/passkey/remove/status").back(), (Body { { "credentialId", "pk-1" }, { "proof", "proof-rm" } }));
    EXPECT_EQ(test::FakeAccountService::bearer(service.requestsTo("/v1/passkey/remove/status").back()), "tok-1");
    EXPECT_TRUE(store->account()->passkeys.empty());
    EXPECT_EQ(store->page(), Page::account);
    EXPECT_FALSE(store->hasPendingFlow());
    EXPECT_EQ(bodiesTo("/v1/passkey/remove").back(), (Body { { "confirm", true }, { "credentialId", "pk-1" }, { "proof", "proof-rm" } }));
}

// A removal with no action requested sends empty strings for credentialId and proof. The test
// expects an empty reply object to leave no account while the credential stays.
TEST_F(SensitiveActions, ARemovalWithoutCredentialOrAccountInTheReply)
{
    service.reply("/v1/passkey/remove", Json::object());
    run(&AccountStore::removePasskey);
    EXPECT_EQ(bodiesTo("/v1/passkey/remove").back(), (Body { { "confirm", true }, { "credentialId", "" }, { "proof", "" } }));
    EXPECT_FALSE(store->account().has_value());
    EXPECT_TRUE(store->hasCredential());
}

TEST_F(SensitiveActions, TheOutcomeQueryAsksAboutTheNewestStepFirst)
{
    // Nothing pending: nothing asked.
    const auto sent = service.requests().size();
    run(&AccountStore::recheckOutcome);
    EXPECT_EQ(service.requests().size(), sent);
    EXPECT_FALSE(store->failure().has_value());

    // A pending link transaction with its reauthentication started: the
    // reauthentication is asked about.
    service.reply("/v1/oauth/start", startedTransaction("tx-link"));
    service.reply("/v1/transaction/status", { { "status", "verified" }, { "purpose", "link" } });
    perform([this](CancellationToken cancel) { return store->signIn("google", true, returningForTransaction(), std::move(cancel)); });
    service.reply("/v1/oauth/start", startedTransaction("re-1"));
    service.reply("/v1/transaction/status", { { "status", "pending" } });
    // The reauthentication's status comes back pending, which surfaces as TRANSACTION_EXPIRED. The
    // reauth transaction stays, so it can be asked about later.
    startReauth("apple");
    ASSERT_EQ(failureCode(), "TRANSACTION_EXPIRED");
    ASSERT_TRUE(store->reauthTransaction().has_value());

    service.reply("/v1/transaction/status", { { "status", "verified" } });
    service.reply("/v1/transaction/finish", { { "proof", "proof-link" } });
    // The outcome query asks about re-1 first. It is now verified, and its proof moves the store
    // to the link confirmation.
    run(&AccountStore::recheckOutcome);
    EXPECT_EQ(bodiesTo("/v1/transaction/status").back().value("transactionId", ""), "re-1");
    EXPECT_EQ(store->page(), Page::linkConfirm);

    // Then the link transaction itself.
    service.reply("/v1/transaction/status", { { "status", "cancelled" } });
    // With no reauthentication left, the next query asks about tx-link. The cancelled status maps
    // to PROVIDER_CANCELLED.
    run(&AccountStore::recheckOutcome);
    EXPECT_EQ(bodiesTo("/v1/transaction/status").back().value("transactionId", ""), "tx-link");
    EXPECT_EQ(failureCode(), "PROVIDER_CANCELLED");
}

// A deletion case: how the delete request ends, what the status query answers if one is sent, and
// the failure code expected.
struct DeletionCase {
    std::string name;
    int status;      // of the deletion's reply; 0: the connection drops
    Json reply;      // its envelope
    std::optional<Json> statusReply; // of the status query, when one is expected
    std::optional<std::string> failure; // none: deleted
};

void PrintTo(const DeletionCase& c, std::ostream* out)
{
    *out << c.name;
}

class AccountDeletion : public SensitiveActions, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P(AccountDeletion, EndsByWhatTheServiceConfirms)
{
    const auto& c = GetParam();
    store->requestSensitiveAction("delete");
    reauthenticate("apple", "proof-del");
    ASSERT_EQ(store->page(), Page::deleteConfirm);
    // An empty revocation record is stored first, so that the success branch can check that
    // deletion leaves none.
    storeRevocations({});
    // Status 0 makes the fake service drop the connection instead of replying.
    if (c.status == 0)
        service.on("/v1/account/delete", [](const test::HttpRequest&) { return test::HttpResponse::dropped(); });
    else
        service.reply("/v1/account/delete", c.status, c.reply);
    if (c.statusReply)
        service.reply("/v1/account/delete/status", c.statusReply->contains("error") ? 500 : 200, *c.statusReply);

    run(&AccountStore::deleteAccount);

    EXPECT_EQ(bodiesTo("/v1/account/delete").back(), (Body { { "confirm", true }, { "proof", "proof-del" } }));
    EXPECT_EQ(test::FakeAccountService::bearer(service.requestsTo("/v1/account/delete").back()), "tok-1");
    const auto statusQueries = service.requestsTo("/v1/account/delete/status");
    // Each case expects at most one status query. The query never carries an authorization header,
    // and its body holds only the proof.
    EXPECT_EQ(statusQueries.size(), c.statusReply ? 1u : 0u);
    for (const auto& query : statusQueries) {
        EXPECT_FALSE(query.hasHeader("authorization"));
        EXPECT_EQ(Body::parse(query.body), (Body { { "proof", "proof-del" } }));
    }
    // failureCode() is compared as an optional, so an unset failure in the case requires the store
    // to show none.
    EXPECT_EQ(failureCode(), c.failure);
    if (!c.failure) {
        // Signed out here, with no sign-out request and no revocation.
        EXPECT_FALSE(store->hasCredential());
        EXPECT_FALSE(store->account().has_value());
        EXPECT_FALSE(credentials->text("session").has_value());
        EXPECT_FALSE(storedRevocations().has_value());
        EXPECT_EQ(store->page(), Page::account);
        EXPECT_FALSE(store->proof().has_value());
        test::drainEvents();
        EXPECT_TRUE(service.requestsTo("/v1/logout").empty());
    } else {
        EXPECT_EQ(store->page(), Page::deleteConfirm);
        EXPECT_EQ(store->proof(), "proof-del");
        EXPECT_TRUE(store->hasPendingFlow());
    }
}

// These cases show when a status query is sent. A 200 reply that is not deleted gives
// NETWORK_UNKNOWN with no query. A dropped connection, a 401 or a 403 leads to a query: deleted
// means success, pending means NETWORK_UNKNOWN, and an error passes its own code through (here
// MAINTENANCE). A 429 sends no query and shows its code.
INSTANTIATE_TEST_SUITE_P(Table, AccountDeletion,
    ::testing::Values(
        DeletionCase { "Deleted", 200, { { "status", "deleted" } }, std::nullopt, std::nullopt },
        DeletionCase { "ReplyWithoutDeleted", 200, { { "status", "pending" } }, std::nullopt, "NETWORK_UNKNOWN" },
        DeletionCase { "LostThenDeleted", 0, Json::object(), Json { { "status", "deleted" } }, std::nullopt },
        DeletionCase { "SessionExpiredThenDeleted", 401, { { "error", "SESSION_EXPIRED" } }, Json { { "status", "deleted" } }, std::nullopt },
        DeletionCase { "ProofSpentThenNotDeleted", 403, { { "error", "PROOF_INVALID" } }, Json { { "status", "pending" } }, "NETWORK_UNKNOWN" },
        DeletionCase { "StatusQueryFailsWithItsOwnCode", 403, { { "error", "PROOF_INVALID" } }, Json { { "error", "MAINTENANCE" } },
            "MAINTENANCE" },
        DeletionCase { "OtherRefusalIsShownAsItIs", 429, { { "error", "RATE_LIMITED" } }, std::nullopt, "RATE_LIMITED" }),
    [](const auto& info) { return info.param.name; });

TEST_F(SensitiveActions, TheDeletionOutcomeQueryNeedsNoSession)
{
    store->requestSensitiveAction("delete");
    reauthenticate("apple", "proof-del");
    // The session ends while the confirmation is shown: the proof stays.
    service.reply("/v1/account/delete", 401, { { "error", "SESSION_EXPIRED" } });
    service.reply("/v1/account/delete/status", { { "status", "pending" } });
    run(&AccountStore::deleteAccount);
    EXPECT_EQ(failureCode(), "NETWORK_UNKNOWN");
    // The session expiring drops the credential, but the delete confirmation and its proof stay.
    service.reply("/v1/session", 401, { { "error", "SESSION_EXPIRED" } });
    run(&AccountStore::refreshAccount);
    EXPECT_FALSE(store->hasCredential());
    EXPECT_EQ(store->page(), Page::deleteConfirm);
    ASSERT_TRUE(store->hasPendingFlow());

    service.reply("/v1/account/delete/status", { { "status", "deleted" } });
    // The later outcome query succeeds without authorization and ends the flow.
    run(&AccountStore::recheckOutcome);
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_FALSE(service.requestsTo("/v1/account/delete/status").back().hasHeader("authorization"));
    EXPECT_EQ(store->page(), Page::account);
    EXPECT_FALSE(store->hasPendingFlow());
}

TEST_F(SensitiveActions, AKeychainThatRefusesTheDeletionKeepsTheSession)
{
    store->requestSensitiveAction("delete");
    reauthenticate("apple", "proof-del");
    // Writes to the session entry are refused, so the local sign-out after deletion cannot
    // complete. The store reports KEYCHAIN_UNAVAILABLE and keeps the token, the account and the
    // confirmation page.
    credentials->refuseWrites("session");
    service.reply("/v1/account/delete", { { "status", "deleted" } });
    run(&AccountStore::deleteAccount);
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    EXPECT_EQ(store->token(), "tok-1");
    EXPECT_TRUE(store->account().has_value());
    EXPECT_EQ(store->page(), Page::deleteConfirm);
}

} // namespace
} // namespace pellowmar
