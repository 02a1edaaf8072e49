// The credentials against the session's real secret service (gnome-keyring,
// unlocked by the X session script).
#include "accounts/account-failure.h"
#include "accounts/keychain-account-credentials.h"
#include "base/uuid.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

class KeychainCredentials : public ::testing::Test {
protected:
    // A service name of its own, so runs never see each other's items.
    KeychainAccountCredentials credentials { "dev.pellowmar.account.test-" + Uuid::random().toString() };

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

} // namespace
} // namespace pellowmar
