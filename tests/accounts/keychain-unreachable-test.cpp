// The credentials when no secret service can be reached: no session bus at all,
// a bus on which nothing answers for secrets, or a service that takes the calls
// and answers nothing (a keyring daemon hung, or behind a prompt). Each case
// runs in a program of its own under CTest: the bus connection is made once per
// process.
#include "accounts/account-failure.h"
#include "accounts/account-page-state.h"
#include "accounts/account-store.h"
#include "accounts/keychain-account-credentials.h"
#include "tests/support/async-test.h"
#include "tests/support/case-name.h"
#include "tests/support/private-bus.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <optional>
#include <vector>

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

// Takes the secret service's name on a bus and lets a client connect (its
// properties, a plain session), then answers no call about items until told
// to, as a keyring waiting behind its unlock prompt; then it refuses every
// such call, those waiting and those to come, as a prompt the user dismissed.
class SilentSecretService final : public QDBusVirtualObject {
public:
    explicit SilentSecretService(const QString& address)
        : bus_(QDBusConnection::connectToBus(address, QStringLiteral("silent-secret-service")))
    {
        EXPECT_TRUE(bus_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath));
        EXPECT_TRUE(bus_.registerService(QStringLiteral("org.freedesktop.secrets")));
    }
    ~SilentSecretService() override
    {
        bus_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent-secret-service"));
    }

    int calls() const
    {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    void answer()
    {
        std::vector<QDBusMessage> waiting;
        {
            const std::lock_guard lock(mutex_);
            answering_ = true;
            waiting.swap(waiting_);
        }
        for (const QDBusMessage& call : waiting)
            refuse(call);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (answeredAtConnect(message))
            return true;
        {
            const std::lock_guard lock(mutex_);
            ++calls_;
            if (!answering_) {
                waiting_.push_back(message);
                return true;
            }
        }
        refuse(message);
        return true;
    }

private:
    // What a client asks while it connects: the service's properties (no
    // collections yet) and a session, offered without encryption.
    bool answeredAtConnect(const QDBusMessage& call)
    {
        if (call.member() == QLatin1String("GetAll")) {
            const QVariantMap properties {
                {QStringLiteral("Collections"), QVariant::fromValue(QList<QDBusObjectPath> {})}};
            bus_.send(call.createReply(QVariant::fromValue(properties)));
            return true;
        }
        if (call.member() != QLatin1String("OpenSession"))
            return false;
        if (call.arguments().value(0).toString() != QLatin1String("plain")) {
            bus_.send(call.createErrorReply(QDBusError::NotSupported, QStringLiteral("plain sessions only")));
            return true;
        }
        bus_.send(call.createReply({QVariant::fromValue(QDBusVariant(QString())),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/1")))}));
        return true;
    }

    void refuse(const QDBusMessage& call)
    {
        bus_.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("refused")));
    }

    // Calls arrive on Qt's bus thread; the test answers from its own.
    mutable std::mutex mutex_;
    std::vector<QDBusMessage> waiting_;
    bool answering_ = false;
    int calls_ = 0;
    QDBusConnection bus_;
};

// What the store asks of a keychain that answers nothing: a sign-out (reads,
// then writes), or the write of a new session token at the end of a sign-in.
// Either way the window goes on (its timers fire) while the store waits, busy
// and as it was, and the keychain's failure is shown when the service answers
// at last (`answers`), or when the wait for it ends.
struct SilentCase {
    std::string name;
    bool signOut;
    bool answers;
};
void PrintTo(const SilentCase& c, std::ostream* out) { *out << c.name; }

class SilentKeychain : public KeychainUnreachable, public testing::WithParamInterface<SilentCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.ready());
        test::coreApplication();
        service.emplace(bus.address());
    }

    const test::PrivateBus bus {home};
    const test::ScopedEnv address {"DBUS_SESSION_BUS_ADDRESS", bus.address().toStdString()};
    std::optional<SilentSecretService> service;
};

TEST_P(SilentKeychain, HoldsNoWindowAndIsAnsweredWhenTheServiceAnswersOrTheWaitEnds)
{
    const auto answerTime = GetParam().answers ? SecretServiceItems::defaultAnswerTime : std::chrono::seconds(2);
    auto credentials = std::make_shared<KeychainAccountCredentials>(
        std::string(KeychainAccountCredentials::defaultService), answerTime);
    AccountStore store(AccountAPI("https://127.0.0.1:9"), credentials);
    if (GetParam().signOut) {
        store.signOut();
    } else {
        AccountReply finished;
        finished.sessionToken = "token-1";
        finished.account = PellowmarAccount {"acct-1", {}, {}, 0};
        store.perform(true,
            [&store, finished](CancellationToken cancel) { return store.adoptSession(finished, cancel); });
    }
    ASSERT_TRUE(test::runUntil([this] { return service->calls() > 0; }));
    ASSERT_TRUE(test::timersFire(20));
    EXPECT_TRUE(store.busy());
    EXPECT_FALSE(store.failure().has_value());

    if (GetParam().answers)
        service->answer();
    ASSERT_TRUE(test::runUntil([&store] { return !store.busy(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(store.failure().has_value());
    EXPECT_EQ(store.failure()->code(), "KEYCHAIN_UNAVAILABLE");
    // Refused or never answered, it is the locked keyring's text.
    EXPECT_EQ(accountPageState(AccountPageInputs::of(store, AccountSection::all)).failureText,
        "无法访问系统密钥环，请解锁后重试。");
    EXPECT_FALSE(store.hasCredential());
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentKeychain,
    testing::Values(SilentCase {"sign-out, the service answers", true, true},
        SilentCase {"sign-out, the wait ends", true, false},
        SilentCase {"new session, the service answers", false, true},
        SilentCase {"new session, the wait ends", false, false}),
    test::NamedByContent());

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
