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
        store->loadStoredSession();
        perform(&AccountStore::restore);
        ASSERT_TRUE(store->account().has_value());
    }
};

} // namespace pellowmar::test
