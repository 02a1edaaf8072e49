/*
 * Checks how the account store carries a sign-in transaction against the fake service: the start,
 * the web return link, the status, and then a finish, a page or a failure. Each test sets a reply
 * per path and runs signIn or confirmChoice through the fixture's perform. It then checks the
 * requests the service recorded, their JSON bodies, and the store's token, account, page,
 * transaction and failure code. Two parameter tables decide which return links pass and where each
 * status reply leads.
 */
#include "accounts/account-authorization.h"
#include "tests/accounts/account-store-fixture.h"

#include <QTimer>

namespace pellowmar {
namespace {

using test::runUntil;

class AccountTransactions : public test::AccountStoreFixture {
protected:
    // Starts a sign-in with `provider` whose web sign-in comes back through
    // `handler`.
    void signIn(AccountStore::AuthorizationHandler handler, const std::string& provider = "apple", bool link = false)
    {
        // The lambda takes the cancellation token that perform hands it, so the store call can be
        // cancelled like any other store operation.
        perform([this, handler, provider, link](CancellationToken cancel) {
            // The second argument is the link flag; `false` makes the start body carry purpose
            // "login", as the browser test checks.
            return store->signIn(provider, link, handler, std::move(cancel));
        });
    }
    void confirmChoice(bool link)
    {
        perform([this, link](CancellationToken cancel) { return store->confirmChoice(link, std::move(cancel)); });
    }
    std::vector<std::string> finishActions() const
    {
        std::vector<std::string> actions;
        for (const Body& body : bodiesTo("/v1/transaction/finish"))
            actions.push_back(body.value("action", "<none>"));
        return actions;
    }
};

TEST_F(AccountTransactions, ASignInThroughTheBrowserAdoptsTheSession)
{
    // The real web sign-in, with a browser that hands the service's return
    // link to the app's link intake as the desktop would.
    CallbackLinks links;
    std::vector<std::string> opened;
    // Records each URL the store opens and reports the browser as opened, so the flow goes on to
    // wait for the return link.
    AccountAuthorization authorization(links, [&](const std::string& url) {
        opened.push_back(url);
        // The links are offered on a later event-loop turn, after the opener has returned, so the
        // return arrives while the authorization is already waiting.
        QTimer::singleShot(0, [&links] {
            // A link that is not an account return is refused (offer gives false) and leaves the
            // waiting authorization alone, so the real return after it still passes.
            EXPECT_FALSE(links.offer("pellowmar://slot/2"));
            EXPECT_TRUE(links.offer(returnLink("tx-1", "h-42")));
        });
        return true;
    });
    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" }, { "returning", true }, { "identity", { { "provider", "apple" } } } });
    // The token holds non-ASCII UTF-8 bytes, so the checks on the credentials and the store show
    // it is kept byte for byte.
    service.reply("/v1/transaction/finish", { { "sessionToken", "tok-\xc3\xa9" }, { "account", test::accountJson("acct-1") } });

    signIn([&authorization](AccountReply transaction, CancellationToken cancel) {
        return authorization.browser(std::move(transaction), "apple", std::move(cancel));
    });

    EXPECT_FALSE(store->failure().has_value()) << store->failure()->code();
    // The opened page carries state=tx-1, the transaction the start reply made.
    EXPECT_EQ(opened, std::vector<std::string> { "https://appleid.apple.com/auth/authorize?state=tx-1" });
    EXPECT_EQ(service.paths(), (std::vector<std::string> { "/v1/oauth/start", "/v1/transaction/status", "/v1/transaction/finish" }));
    EXPECT_EQ(bodiesTo("/v1/oauth/start").front(), (Body { { "provider", "apple" }, { "purpose", "login" } }));
    // Status and finish both identify the transaction by its id, the handoff from the return link
    // and the owner secret.
    const Body parameters = { { "transactionId", "tx-1" }, { "handoff", "h-42" }, { "ownerSecret", "owner-tx-1" } };
    EXPECT_EQ(bodiesTo("/v1/transaction/status").front(), parameters);
    // The finish repeats the status parameters and adds action "login" with confirm, because a
    // returning identity while signed out signs in without a choice page.
    Body finish = parameters;
    finish["action"] = "login";
    finish["confirm"] = true;
    EXPECT_EQ(bodiesTo("/v1/transaction/finish").front(), finish);
    // Signed out until now: no bearer anywhere.
    for (const auto& request : service.requests())
        EXPECT_FALSE(request.hasHeader("authorization"));

    // The session token reaches the credential store under "session" as well as the store's
    // memory.
    EXPECT_EQ(credentials->text("session"), "tok-\xc3\xa9");
    EXPECT_EQ(store->token(), "tok-\xc3\xa9");
    ASSERT_TRUE(store->account().has_value());
    EXPECT_EQ(store->account()->accountId, "acct-1");
    // A finished sign-in drops the transaction and its handoff and shows the account page.
    EXPECT_FALSE(store->transaction().has_value());
    EXPECT_TRUE(store->handoffs().empty());
    EXPECT_EQ(store->page(), AccountStore::Page::account);
}

// `name` names the test instance through PrintTo and the generator lambda; a `link` of nullopt
// means the browser step returns no link at all.
struct CallbackCase {
    std::string name;
    std::optional<std::string> link;
    bool accepted;
};

void PrintTo(const CallbackCase& c, std::ostream* out)
{
    *out << c.name;
}

class CallbackLinkCheck : public AccountTransactions, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(CallbackLinkCheck, OnlyTheExactReturnOfThisTransactionPasses)
{
    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" } });
    // The status reply has no "returning", so an accepted link ends on the provider choice page,
    // which the accepted branch checks.
    signIn(returning(GetParam().link));
    if (GetParam().accepted) {
        EXPECT_FALSE(store->failure().has_value());
        EXPECT_EQ(store->handoffs(), (std::map<std::string, std::string> { { "tx-1", "h-1" } }));
        EXPECT_EQ(store->page(), AccountStore::Page::providerChoice);
    } else {
        EXPECT_EQ(failureCode(), "STATE_INVALID");
        EXPECT_TRUE(store->handoffs().empty());
        // A refused link stops the flow before any status request, so the handoff from a bad link
        // is never sent to the service.
        EXPECT_TRUE(service.requestsTo("/v1/transaction/status").empty());
        // The transaction stays, so it can be asked about or cancelled.
        EXPECT_TRUE(store->transaction().has_value());
        EXPECT_TRUE(store->hasPendingFlow());
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CallbackLinkCheck,
    ::testing::Values(
        CallbackCase { "Exact", "pellowmar://account/return?transaction=tx-1&handoff=h-1", true },
        CallbackCase { "ItemsInOtherOrder", "pellowmar://account/return?handoff=h-1&transaction=tx-1&extra=1", true },
        CallbackCase { "NoLink", std::nullopt, false },
        CallbackCase { "NotAUrl", "pellowmar://account/return?transaction=tx 1&handoff=h-1", false },
        CallbackCase { "TwoEqualTransactions", "pellowmar://account/return?transaction=tx-1&transaction=tx-1&handoff=h-1", false },
        CallbackCase { "OtherTransaction", "pellowmar://account/return?transaction=tx-2&handoff=h-1", false },
        CallbackCase { "NoTransaction", "pellowmar://account/return?handoff=h-1", false },
        CallbackCase { "TwoHandoffs", "pellowmar://account/return?transaction=tx-1&handoff=h-1&handoff=h-2", false },
        CallbackCase { "EmptyHandoff", "pellowmar://account/return?transaction=tx-1&handoff=", false },
        CallbackCase { "HandoffWithoutValue", "pellowmar://account/return?transaction=tx-1&handoff", false },
        CallbackCase { "OtherHost", "pellowmar://accounts/return?transaction=tx-1&handoff=h-1", false },
        CallbackCase { "UpperCaseHost", "pellowmar://Account/return?transaction=tx-1&handoff=h-1", false },
        CallbackCase { "ReturnWithSlash", "pellowmar://account/return/?transaction=tx-1&handoff=h-1", false },
        CallbackCase { "OtherScheme", "https://account/return?transaction=tx-1&handoff=h-1", false },
        CallbackCase { "UpperCaseScheme", "Pellowmar://account/return?transaction=tx-1&handoff=h-1", false }),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountTransactions, ATransactionWithoutIdNeverPasses)
{
    // This start reply has an owner secret and an authorization URL but no transaction id. The
    // link's empty `transaction` must not count as a match for it.
    service.reply("/v1/oauth/start", { { "ownerSecret", "s" }, { "authorizationURL", "https://appleid.apple.com/auth/authorize" } });
    signIn(returning("pellowmar://account/return?transaction=&handoff=h-1"));
    EXPECT_EQ(failureCode(), "STATE_INVALID");
}

// Exactly one outcome is expected: with `page` set the store stops there without finishing; with
// `failure` set that code is reported; with neither the store finishes with "login".
struct DispatchCase {
    std::string name;
    Json status;
    bool signedIn;
    // What follows: a finish with "login", a page, or a failure code.
    std::optional<AccountStore::Page> page;
    std::optional<std::string> failure;
};

void PrintTo(const DispatchCase& c, std::ostream* out)
{
    *out << c.name;
}

class StatusDispatch : public AccountTransactions, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(StatusDispatch, MovesOnByTheStatus)
{
    const auto& c = GetParam();
    // The signed-in cases start with a stored session so the dispatch can tell linking from
    // signing in.
    if (c.signedIn)
        signedInAs("tok-1");
    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", c.status);
    service.reply("/v1/transaction/finish", { { "sessionToken", "tok-new" }, { "account", test::accountJson("acct-2") } });
    signIn(returningForTransaction());

    EXPECT_EQ(failureCode(), c.failure);
    if (c.page) {
        EXPECT_TRUE(finishActions().empty());
        EXPECT_EQ(store->page(), *c.page);
        // Only the reauth page sets a sensitive action, "link"; every other page leaves it empty.
        EXPECT_EQ(store->sensitiveAction(), c.page == AccountStore::Page::reauth ? std::optional<std::string>("link") : std::nullopt);
        // A page keeps the transaction so a later confirmChoice or reauth can finish it.
        EXPECT_TRUE(store->transaction().has_value());
    } else if (!c.failure) {
        EXPECT_EQ(finishActions(), std::vector<std::string> { "login" });
        EXPECT_EQ(store->token(), "tok-new");
        EXPECT_EQ(store->page(), AccountStore::Page::account);
    } else {
        EXPECT_TRUE(finishActions().empty());
        EXPECT_TRUE(store->transaction().has_value());
    }
}

// Trace of the rules: "finished" always finishes, even signed in with purpose link. A verified
// passkey finishes at once. Returning while signed out signs in. Returning while signed in asks
// for reauth when the purpose is link, or offers the choice otherwise. A new identity offers the
// choice. "cancelled" gives PROVIDER_CANCELLED and ignores its error. Another status reports its
// error, or TRANSACTION_EXPIRED when it has none or no status at all.
INSTANTIATE_TEST_SUITE_P(Table, StatusDispatch,
    ::testing::Values(
        DispatchCase { "FinishedSkipsEveryPage", { { "status", "finished" }, { "purpose", "link" } }, true, std::nullopt, std::nullopt },
        DispatchCase { "PasskeyFinishesAtOnce", { { "status", "verified" }, { "type", "passkey" } }, false, std::nullopt, std::nullopt },
        DispatchCase { "ReturningWhileSignedOutSignsIn", { { "status", "verified" }, { "returning", true } }, false, std::nullopt, std::nullopt },
        DispatchCase { "ReturningWhileSignedInLinksAfterReauth",
            { { "status", "verified" }, { "returning", true }, { "purpose", "link" } }, true, AccountStore::Page::reauth, std::nullopt },
        DispatchCase { "ReturningWhileSignedInOffersTheChoice", { { "status", "verified" }, { "returning", true } }, true,
            AccountStore::Page::providerChoice, std::nullopt },
        DispatchCase { "NewMethodOffersTheChoice",
            { { "status", "verified" }, { "returning", false }, { "identity", { { "provider", "google" } } } }, false,
            AccountStore::Page::providerChoice, std::nullopt },
        DispatchCase { "CancelledWinsOverItsError", { { "status", "cancelled" }, { "error", "IDENTITY_CONFLICT" } }, false,
            std::nullopt, "PROVIDER_CANCELLED" },
        DispatchCase { "OtherStatusWithError", { { "status", "failed" }, { "error", "IDENTITY_CONFLICT" } }, false, std::nullopt,
            "IDENTITY_CONFLICT" },
        DispatchCase { "OtherStatusWithoutError", { { "status", "pending" } }, false, std::nullopt, "TRANSACTION_EXPIRED" },
        DispatchCase { "NoStatus", Json::object(), false, std::nullopt, "TRANSACTION_EXPIRED" }),
    [](const auto& info) { return info.param.name; });

TEST_F(AccountTransactions, TheProviderChoiceCreatesTheAccount)
{
    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" }, { "identity", { { "provider", "google" } } } });
    signIn(returningForTransaction(), "google");
    ASSERT_EQ(store->page(), AccountStore::Page::providerChoice);
    ASSERT_TRUE(store->providerIdentity().has_value());
    EXPECT_EQ(store->providerIdentity()->provider, "google");

    // A session token without the account adopts nothing.
    service.reply("/v1/transaction/finish", { { "sessionToken", "tok-new" } });
    confirmChoice(false);
    // The store refuses the half reply, stores no token and keeps the transaction, so the same
    // choice can be confirmed again.
    EXPECT_EQ(failureCode(), "INVALID_RESPONSE");
    EXPECT_FALSE(store->hasCredential());
    EXPECT_FALSE(credentials->text("session").has_value());
    EXPECT_TRUE(store->transaction().has_value());

    service.reply("/v1/transaction/finish", { { "sessionToken", "tok-new" }, { "account", test::accountJson("acct-new", { "google" }) } });
    confirmChoice(false);
    EXPECT_FALSE(store->failure().has_value());
    // Both confirmations send "create" on the same transaction: the failed first attempt did not
    // use it up.
    EXPECT_EQ(finishActions(), (std::vector<std::string> { "create", "create" }));
    EXPECT_EQ(credentials->text("session"), "tok-new");
    EXPECT_EQ(store->account()->accountId, "acct-new");
    // The provider identity shown on the choice page is cleared once the account is adopted.
    EXPECT_FALSE(store->providerIdentity().has_value());
    EXPECT_EQ(store->page(), AccountStore::Page::account);
}

TEST_F(AccountTransactions, AFinishWithoutKnownOutcomeOrTransaction)
{
    // Nothing pending: nothing is sent.
    confirmChoice(true);
    // With no transaction, confirmChoice sends nothing and reports no failure.
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(store->failure().has_value());

    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", { { "status", "verified" } });
    signIn(returningForTransaction());
    // A finish reply without token and account is an invalid response, and the transaction stays
    // for a retry.
    service.reply("/v1/transaction/finish", { { "status", "verified" } });
    confirmChoice(false);
    EXPECT_EQ(failureCode(), "INVALID_RESPONSE");
    EXPECT_TRUE(store->transaction().has_value());
}

TEST_F(AccountTransactions, AKeychainThatRefusesTheTokenAbortsTheSignIn)
{
    // Writes of "session" fail, so adopting the finished session cannot persist its token.
    credentials->refuseWrites("session");
    service.reply("/v1/oauth/start", startedTransaction("tx-1"));
    service.reply("/v1/transaction/status", { { "status", "finished" } });
    service.reply("/v1/transaction/finish", { { "sessionToken", "tok-new" }, { "account", test::accountJson("acct-1") } });
    signIn(returningForTransaction());
    EXPECT_EQ(failureCode(), "KEYCHAIN_UNAVAILABLE");
    // Nothing is adopted in memory when the token cannot be stored, and the transaction stays.
    EXPECT_FALSE(store->token().has_value());
    EXPECT_FALSE(store->account().has_value());
    EXPECT_TRUE(store->transaction().has_value());
}

TEST_F(AccountTransactions, CancellingWhileTheBrowserIsOpenIgnoresTheLateReturn)
{
    CallbackLinks links;
    AccountAuthorization authorization(links, [](const std::string&) { return true; });
    service.reply("/v1/oauth/start", startedTransaction("tx-1", "https://accounts.google.com/o/oauth2/v2/auth"));
    service.reply("/v1/transaction/cancel", Json::object());
    // The store's perform is called directly and not through the fixture's helper, and the test
    // carries on while the browser step is still open.
    store->perform(true, [&](CancellationToken cancel) {
        return store->signIn("google", false, [&authorization](AccountReply transaction, CancellationToken browserCancel) {
            return authorization.browser(std::move(transaction), "google", std::move(browserCancel));
        }, std::move(cancel));
    });
    // A request id means the authorization is now waiting for its return link.
    ASSERT_TRUE(runUntil([&] { return authorization.requestId().has_value(); }));
    ASSERT_TRUE(store->transaction().has_value());

    // What the account page's cancel does.
    authorization.finish(authorization.requestId(), std::make_exception_ptr(CancelledError()));
    store->cancelFlow();
    EXPECT_FALSE(store->busy());
    EXPECT_FALSE(store->transaction().has_value());
    // After the cancel, a late return for tx-1 finds nothing waiting and is refused.
    EXPECT_FALSE(links.offer(returnLink("tx-1")));
    // The cancel request is sent in the background, so the test waits for it; its body identifies
    // the transaction by id and owner secret.
    ASSERT_TRUE(runUntil([this] { return service.requestsTo("/v1/transaction/cancel").size() == 1; }));
    EXPECT_EQ(bodiesTo("/v1/transaction/cancel").front(), (Body { { "transactionId", "tx-1" }, { "ownerSecret", "owner-tx-1" } }));
    // After pending events run, the cancelled browser step reports no failure and no status
    // request is made.
    test::drainEvents();
    EXPECT_FALSE(store->failure().has_value());
    EXPECT_TRUE(service.requestsTo("/v1/transaction/status").empty());
}

} // namespace
} // namespace pellowmar
