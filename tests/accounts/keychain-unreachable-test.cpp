// The credentials when no secret service can be reached. A program of its own:
// the session bus connection is made once per process, so this must run before
// anything else talks to the bus.
#include "accounts/account-failure.h"
#include "accounts/account-store.h"
#include "accounts/keychain-account-credentials.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellowmar {
namespace {

TEST(KeychainUnreachable, EveryCallFailsAndNothingIsWrittenElsewhere)
{
    const test::TempDir home;
    const test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string());
    const test::ScopedEnv homeDir("HOME", home.path().string());
    const test::ScopedEnv data("XDG_DATA_HOME", (home / "data").string());
    const test::ScopedEnv config("XDG_CONFIG_HOME", (home / "config").string());
    const test::ScopedEnv cache("XDG_CACHE_HOME", (home / "cache").string());

    auto credentials = std::make_shared<KeychainAccountCredentials>();
    const auto expectUnavailable = [](auto call) {
        try {
            call();
            ADD_FAILURE() << "the call succeeded";
        } catch (const AccountFailure& failure) {
            EXPECT_EQ(failure.code(), accountCode::keychainUnavailable);
        }
    };
    expectUnavailable([&] { credentials->data("session"); });
    expectUnavailable([&] { credentials->setSession("token"); });
    expectUnavailable([&] { credentials->setRevocations({ "token" }); });
    expectUnavailable([&] { credentials->set(std::nullopt, "session"); });

    AccountStore store(AccountAPI("https://127.0.0.1:9"), credentials);
    store.loadStoredSession();
    ASSERT_TRUE(store.failure().has_value());
    EXPECT_EQ(store.failure()->code(), accountCode::keychainUnavailable);
    EXPECT_FALSE(store.hasCredential());

    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

} // namespace
} // namespace pellowmar
