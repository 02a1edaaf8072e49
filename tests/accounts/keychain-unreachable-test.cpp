// The credentials when no secret service can be reached: no session bus at all,
// or a bus on which nothing answers for secrets. Each case runs in a program
// of its own under CTest: the bus connection is made once per process.
#include "accounts/account-failure.h"
#include "accounts/account-page-state.h"
#include "accounts/account-store.h"
#include "accounts/keychain-account-credentials.h"
#include "tests/support/async-test.h"
#include "tests/support/private-bus.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellowmar {
namespace {

class KeychainUnreachable : public ::testing::Test {
protected:
    // Every call fails as "no keyring service", the store shows what to do
    // about that, and nothing is written anywhere else.
    void expectNoService()
    {
        auto credentials = std::make_shared<KeychainAccountCredentials>();
        const auto expectUnavailable = [](auto call) {
            try {
                call();
                ADD_FAILURE() << "the call succeeded";
            } catch (const AccountFailure& failure) {
                EXPECT_EQ(failure, AccountFailure::keychain(KeychainProblem::noService));
            }
        };
        expectUnavailable([&] { credentials->data("session"); });
        expectUnavailable([&] { credentials->setSession("token"); });
        expectUnavailable([&] { credentials->setRevocations({ "token" }); });
        expectUnavailable([&] { credentials->set(std::nullopt, "session"); });

        AccountStore store(AccountAPI("https://127.0.0.1:9"), credentials);
        test::runTask(store.loadStoredSession({}));
        ASSERT_TRUE(store.failure().has_value());
        EXPECT_FALSE(store.hasCredential());
        EXPECT_EQ(accountPageState(AccountPageInputs::of(store, AccountSection::all)).failureText,
            "没有正在运行的密钥环服务，请安装或启动一个后重试。");

        EXPECT_FALSE(std::filesystem::exists(home / "home"));
    }

    const test::TempDir home;
    const test::ScopedEnv homeDir { "HOME", (home / "home").string() };
    const test::ScopedEnv data { "XDG_DATA_HOME", (home / "home/data").string() };
    const test::ScopedEnv config { "XDG_CONFIG_HOME", (home / "home/config").string() };
    const test::ScopedEnv cache { "XDG_CACHE_HOME", (home / "home/cache").string() };
};

TEST_F(KeychainUnreachable, NoSessionBus)
{
    const test::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string());
    expectNoService();
}

TEST_F(KeychainUnreachable, ABusWithoutASecretService)
{
    // A bus of its own that can start no services.
    const test::PrivateBus bus(home);
    ASSERT_TRUE(bus.ready());
    const test::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString());
    expectNoService();
}

} // namespace
} // namespace pellowmar
