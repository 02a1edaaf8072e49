#pragma once
#include "accounts/account-store.h"
#include "accounts/memory-account-credentials.h"
#include "tests/accounts/fake-account-service.h"
#include "tests/support/async-test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pellowmar::test {

// An account store on the fake service and in-memory credentials.
class AccountStoreFixture : public ::testing::Test {
protected:
    using Member = QCoro::Task<> (AccountStore::*)(CancellationToken);

    FakeAccountService service;
    std::shared_ptr<MemoryAccountCredentials> credentials = std::make_shared<MemoryAccountCredentials>();
    std::unique_ptr<AccountStore> store = std::make_unique<AccountStore>(service.api(), credentials);

    // An operation a test leaves suspended ends here, with its request, while
    // the service and the event loop are still there.
    ~AccountStoreFixture() override
    {
        store.reset();
        drainEvents();
    }

    // An operation of the store for its gate.
    AccountStore::Operation operation(Member member)
    {
        return [store = store.get(), member](CancellationToken cancel) { return (store->*member)(std::move(cancel)); };
    }

    // Passes the operation through the gate and runs the event loop until the
    // store is idle again.
    void perform(AccountStore::Operation op, bool clearFailure = true)
    {
        store->perform(clearFailure, std::move(op));
        ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    }
    void perform(Member member, bool clearFailure = true) { perform(operation(member), clearFailure); }

    // Signs out and runs the event loop until the keychain has answered.
    void signOut()
    {
        store->signOut();
        ASSERT_TRUE(runUntil([this] { return !store->busy(); }));
    }

    std::optional<std::string> failureCode() const
    {
        return store->failure() ? std::optional<std::string>(store->failure()->code()) : std::nullopt;
    }

    void storeRevocations(const std::vector<std::string>& tokens) { credentials->setRevocations(tokens); }
    // The stored revocation list; none when the item is absent.
    std::optional<std::vector<std::string>> storedRevocations() const
    {
        auto text = credentials->text("revocations");
        if (!text)
            return std::nullopt;
        return fromJson<std::vector<std::string>>(parseJson(*text));
    }

    // Bearer tokens of the logout requests, in order.
    std::vector<std::string> logoutBearers() const
    {
        std::vector<std::string> result;
        for (const HttpRequest& request : service.requestsTo("/v1/logout"))
            result.push_back(FakeAccountService::bearer(request).value_or("<none>"));
        return result;
    }

    void signedInAs(const std::string& token, const std::string& accountId = "acct-1")
    {
        credentials->setSession(token);
        service.reply("/v1/config", { { "providers", { { "apple", true }, { "google", true }, { "passkey", true } } } });
        service.reply("/v1/session", { { "account", accountJson(accountId, { "apple" }, { "pk-1" }) } });
        test::runTask(store->loadStoredSession({}));
        perform(&AccountStore::restore);
        ASSERT_TRUE(store->account().has_value());
    }

    // The start reply of a transaction whose page is on `page`.
    static Json startedTransaction(const std::string& id, const std::string& page = "https://appleid.apple.com/auth/authorize")
    {
        return { { "transactionId", id }, { "ownerSecret", "owner-" + id }, { "authorizationURL", page + "?state=" + id } };
    }
    // The link with which the service's page returns to the app.
    static std::string returnLink(const std::string& id, const std::string& handoff = "handoff-1")
    {
        return "pellowmar://account/return?transaction=" + id + "&handoff=" + handoff;
    }
    // A web sign-in that comes back at once with `link` (or without one).
    static AccountStore::AuthorizationHandler returning(std::optional<std::string> link)
    {
        return [link](AccountReply, CancellationToken) { return answer(link); };
    }
    // A web sign-in that comes back with the service's link for the
    // transaction it was given; records the transactions.
    AccountStore::AuthorizationHandler returningForTransaction()
    {
        return [this](AccountReply transaction, CancellationToken) {
            authorized.push_back(transaction);
            return answer(returnLink(transaction.transactionId.value_or("")));
        };
    }
    std::vector<AccountReply> authorized;

    // A request body as the service reads it: its keys in no particular
    // order.
    using Body = nlohmann::json;
    // The JSON bodies sent to `path`, in order.
    std::vector<Body> bodiesTo(const std::string& path) const
    {
        std::vector<Body> result;
        for (const HttpRequest& request : service.requestsTo(path))
            result.push_back(Body::parse(request.body));
        return result;
    }

private:
    static QCoro::Task<std::optional<std::string>> answer(std::optional<std::string> link) { co_return link; }
};

} // namespace pellowmar::test
