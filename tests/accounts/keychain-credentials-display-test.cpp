// The credentials against the session's real secret service: the gnome-keyring
// the X session script starts with an unlocked login keyring. The locked cases
// lock that keyring through the service's own Lock call and deal with its
// unlock prompt on the test display as a person would: type the password,
// press Escape, or leave it.
#include "accounts/account-failure.h"
#include "accounts/account-page-state.h"
#include "accounts/account-store.h"
#include "accounts/keychain-account-credentials.h"
#include "base/uuid.h"
#include "tests/support/async-test.h"
#include "tests/support/child-processes.h"
#include "tests/support/eventually.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

// The password the X session script gives the login keyring.
constexpr const char* keyringPassword = "pw";

// What a credential call came to: its value, or the failure it threw.
struct Outcome {
    std::optional<std::string> value;
    std::optional<AccountFailure> failure;
};

// The session's keyring as its user meets it.
class SessionKeyring {
public:
    SessionKeyring()
    {
        test::coreApplication();
        // The bus starts the unlock prompt on demand with the environment it
        // was given before the display existed: give it the display, and the
        // session's own folders rather than the real home.
        setActivationEnvironment(qEnvironmentVariable("DISPLAY"));
    }
    ~SessionKeyring()
    {
        // Later programs on this bus get prompts that fail at once again.
        setActivationEnvironment(QString());
    }

    void lock() { ASSERT_TRUE(call("Lock")) << "the keyring did not lock"; }
    bool locked() const
    {
        QDBusInterface collection(serviceName, defaultCollection().path(), "org.freedesktop.Secret.Collection", bus());
        return collection.property("Locked").toBool();
    }

    // Waits for the unlock prompt on the display; false when none comes.
    bool promptShown() const
    {
        return test::eventually([this] { return !promptWindows().isEmpty(); }, 30s);
    }
    bool promptGone() const
    {
        return test::eventually([this] { return promptWindows().isEmpty(); }, 30s);
    }
    void dismissPrompt() { keys({"key", "Escape"}); }
    void answerPrompt()
    {
        keys({"type", "--delay", "40", keyringPassword});
        keys({"key", "Return"});
    }

private:
    static constexpr const char* serviceName = "org.freedesktop.secrets";

    static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

    void setActivationEnvironment(const QString& display)
    {
        using Environment = QMap<QString, QString>;
        qDBusRegisterMetaType<Environment>();
        Environment environment {{"DISPLAY", display}};
        for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        QDBusInterface daemon("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", bus());
        const QDBusMessage reply = daemon.call("UpdateActivationEnvironment", QVariant::fromValue(environment));
        EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
    }

    QDBusObjectPath defaultCollection() const
    {
        QDBusInterface service(serviceName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", bus());
        const QDBusReply<QDBusObjectPath> alias = service.call("ReadAlias", QStringLiteral("default"));
        return alias.value();
    }

    bool call(const char* method)
    {
        QDBusInterface service(serviceName, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", bus());
        const QDBusMessage reply = service.call(method, QVariant::fromValue(QList<QDBusObjectPath> {defaultCollection()}));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    // The prompt's visible windows, by the prompter's window class.
    QStringList promptWindows() const
    {
        test::ChildProcesses xdotool("xdotool");
        return xdotool.run({"search", "--onlyvisible", "--class", "gcr-prompter"}).out.split('\n', Qt::SkipEmptyParts);
    }

    void keys(const QStringList& arguments)
    {
        test::ChildProcesses xdotool("xdotool");
        EXPECT_EQ(xdotool.run(arguments).status, 0);
    }
};

class KeychainCredentials : public ::testing::Test {
protected:
    // A service name of its own, so runs never see each other's items.
    const std::string service = "dev.pellowmar.account.test-" + Uuid::random().toString();
    KeychainAccountCredentials credentials { service };

    void TearDown() override
    {
        credentials.set(std::nullopt, "session");
        credentials.set(std::nullopt, "revocations");
    }

    std::optional<std::string> text(const std::string& key)
    {
        auto bytes = credentials.data(key);
        if (!bytes)
            return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    }
};

TEST_F(KeychainCredentials, ItemsRoundTripThroughTheSecretService)
{
    EXPECT_FALSE(credentials.data("session").has_value());
    EXPECT_NO_THROW(credentials.set(std::nullopt, "session"));

    credentials.setSession("first");
    credentials.setSession("zweites-\xc3\xa9\xe4\xbc\x9a\xf0\x9f\x94\x91");
    EXPECT_EQ(text("session"), "zweites-\xc3\xa9\xe4\xbc\x9a\xf0\x9f\x94\x91");

    // Another service name sees none of it.
    KeychainAccountCredentials other("dev.pellowmar.account.other-" + Uuid::random().toString());
    EXPECT_FALSE(other.data("session").has_value());

    credentials.setRevocations({ "a", "b" });
    EXPECT_EQ(text("revocations"), R"(["a","b"])");
    credentials.setRevocations({});
    EXPECT_FALSE(credentials.data("revocations").has_value());

    credentials.setSession(std::nullopt);
    EXPECT_FALSE(credentials.data("session").has_value());
}

// A locked login keyring: the session item is stored, then the keyring locks.
class LockedKeychain : public KeychainCredentials {
protected:
    void SetUp() override
    {
        credentials.setSession("token-1");
        keyring.lock();
        ASSERT_TRUE(keyring.locked());
    }
    void TearDown() override
    {
        if (keyring.locked()) {
            auto read = start(credentials, readSession);
            if (keyring.promptShown())
                keyring.answerPrompt();
            ended(read);
        }
        KeychainCredentials::TearDown();
    }

    // One credential call and the text it reads, if any.
    using Call = std::function<std::optional<std::string>(AccountCredentials&)>;
    static std::optional<std::string> readSession(AccountCredentials& c) { return sessionTokenFromBytes(c.data("session")); }

    // Runs the call on a thread of its own: it blocks until the service
    // answers, and the answer may wait on the prompt this thread deals with.
    static std::future<Outcome> start(KeychainAccountCredentials& store, Call call)
    {
        return std::async(std::launch::async, [&store, call] {
            Outcome outcome;
            try {
                outcome.value = call(store);
            } catch (const AccountFailure& failure) {
                outcome.failure = failure;
            }
            return outcome;
        });
    }
    // The call's outcome; a call that never ends fails the test.
    static Outcome ended(std::future<Outcome>& call)
    {
        if (call.wait_for(60s) != std::future_status::ready) {
            ADD_FAILURE() << "the credential call did not end";
            std::abort();
        }
        return call.get();
    }

    SessionKeyring keyring;
};

TEST_F(LockedKeychain, AnAnsweredPromptUnlocksTheKeyringAndTheItemIsRead)
{
    // An item that was never written needs no unlock, so no prompt.
    auto absent = start(credentials, [](AccountCredentials& c) { return sessionTokenFromBytes(c.data("revocations")); });
    const Outcome nothing = ended(absent);
    EXPECT_FALSE(nothing.failure.has_value());
    EXPECT_FALSE(nothing.value.has_value());
    EXPECT_TRUE(keyring.locked());

    auto read = start(credentials, readSession);
    ASSERT_TRUE(keyring.promptShown());
    keyring.answerPrompt();
    const Outcome outcome = ended(read);
    EXPECT_FALSE(outcome.failure.has_value());
    EXPECT_EQ(outcome.value, "token-1");
    EXPECT_FALSE(keyring.locked());
}

// Escape on each prompt: reading, writing and deleting are all refused as a
// locked keyring, and the item stays as it was.
TEST_F(LockedKeychain, ADismissedPromptRefusesReadWriteAndDelete)
{
    const Call calls[] = {
        readSession,
        [](AccountCredentials& c) {
            c.setSession("token-2");
            return std::optional<std::string>();
        },
        [](AccountCredentials& c) {
            c.setSession(std::nullopt);
            return std::optional<std::string>();
        },
    };
    for (const auto& each : calls) {
        auto call = start(credentials, each);
        ASSERT_TRUE(keyring.promptShown());
        keyring.dismissPrompt();
        const Outcome outcome = ended(call);
        ASSERT_TRUE(outcome.failure.has_value());
        EXPECT_EQ(*outcome.failure, AccountFailure::keychain(KeychainProblem::locked));
        ASSERT_TRUE(keyring.promptGone());
    }

    auto read = start(credentials, readSession);
    ASSERT_TRUE(keyring.promptShown());
    keyring.answerPrompt();
    EXPECT_EQ(ended(read).value, "token-1");
}

// Nobody answers: the call gives up at its deadline instead of holding the app,
// and leaves the prompt to the user.
TEST_F(LockedKeychain, AnUnansweredPromptEndsTheCallAtItsDeadline)
{
    KeychainAccountCredentials impatient(service, 2s);
    auto read = start(impatient, readSession);
    ASSERT_TRUE(keyring.promptShown());
    const Outcome outcome = ended(read);
    ASSERT_TRUE(outcome.failure.has_value());
    EXPECT_EQ(*outcome.failure, AccountFailure::keychain(KeychainProblem::locked));
    EXPECT_TRUE(keyring.promptShown());
    keyring.dismissPrompt();
    ASSERT_TRUE(keyring.promptGone());
}

// The app ends while the prompt waits: a cancelled read stops waiting at once,
// well before its deadline, and leaves the prompt to the user.
TEST_F(LockedKeychain, ACancelledReadStopsWaitingForThePromptAtOnce)
{
    CancellationSource stop;
    auto read = std::async(std::launch::async, [this, token = stop.token()] {
        try {
            credentials.data("session", token);
        } catch (const CancelledError&) {
            return true;
        }
        return false;
    });
    ASSERT_TRUE(keyring.promptShown());
    const auto cancelled = std::chrono::steady_clock::now();
    stop.cancel();
    ASSERT_EQ(read.wait_for(5s), std::future_status::ready) << "the read still waits for the prompt";
    EXPECT_TRUE(read.get());
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 1s);
    EXPECT_TRUE(keyring.promptShown());
    keyring.dismissPrompt();
    ASSERT_TRUE(keyring.promptGone());
}

// The user signs out while the keyring is locked: the window goes on while
// the unlock prompt waits (its timers fire, the store shows that it waits),
// and the prompt's end answers the sign-out: dismissed, the keyring's text
// and the user still signed in; answered, signed out and the token on the
// list to retire.
TEST_F(LockedKeychain, ASignOutDuringTheUnlockPromptIsAnsweredWhenThePromptEnds)
{
    AccountStore store(AccountAPI("https://127.0.0.1:9"), std::make_shared<KeychainAccountCredentials>(service));
    store.perform(true, [&store](CancellationToken cancel) { return store.loadStoredSession(std::move(cancel)); });
    ASSERT_TRUE(keyring.promptShown());
    keyring.answerPrompt();
    ASSERT_TRUE(test::runUntil([&store] { return !store.busy(); }, 60s));
    ASSERT_TRUE(store.hasCredential());
    keyring.lock();

    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "answered" : "dismissed");
        store.signOut();
        ASSERT_TRUE(keyring.promptShown());
        ASSERT_TRUE(test::timersFire(12));
        EXPECT_TRUE(store.busy());
        EXPECT_TRUE(store.hasCredential());
        if (answered)
            keyring.answerPrompt();
        else
            keyring.dismissPrompt();
        ASSERT_TRUE(test::runUntil([&store] { return !store.busy(); }, 60s));
        ASSERT_TRUE(keyring.promptGone());
        if (!answered) {
            EXPECT_TRUE(store.hasCredential());
            EXPECT_EQ(accountPageState(AccountPageInputs::of(store, AccountSection::all)).failureText,
                "无法访问系统密钥环，请解锁后重试。");
            continue;
        }
        EXPECT_FALSE(store.failure().has_value());
        EXPECT_FALSE(store.hasCredential());
    }
    EXPECT_FALSE(credentials.data("session").has_value());
    EXPECT_EQ(text("revocations"), R"(["token-1"])");
}

} // namespace
} // namespace pellowmar
