/*
 * Checks that decodeAccountReply accepts a body only when it is a JSON object whose known fields
 * have the right types, and that what it decodes can be encoded again. Each table case decodes a
 * body and compares the envelope's toJson output with the expected text, or expects no envelope at
 * all. Unknown keys are dropped and null counts as absent, while one field of the wrong type
 * rejects the whole body. A last test checks that an account record survives a round trip through
 * toJson and fromJson.
 */
#include "accounts/account-reply.h"
#include "base/json.h"

#include <gtest/gtest.h>

#include <ostream>

namespace pellowmar {
namespace {

// A decoding case: the test's name, the raw response body, and the expected envelope if there is
// one.
struct EnvelopeCase {
    const char* name;
    const char* body;
    // The envelope written back with sorted keys, or none when the body must not
    // decode.
    std::optional<const char*> decoded;
};

// Lets gtest print the case's name in failure messages instead of the struct's bytes.
void PrintTo(const EnvelopeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Equal JSON values whatever the member order and the number form (5 and 5.0).
nlohmann::json canonical(const Json& json)
{
    // Dumps the project's Json to text and parses it into nlohmann::json, whose objects keep their
    // keys sorted, so two values compare by content alone.
    return nlohmann::json::parse(json.dump());
}

class EnvelopeDecoding : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeDecoding, FollowsTheEnvelopeRules)
{
    const EnvelopeCase& c = GetParam();
    const auto reply = decodeAccountReply(c.body);
    // No expected envelope means the body as a whole must be rejected, not decoded in part.
    if (!c.decoded) {
        EXPECT_FALSE(reply.has_value());
        return;
    }
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(canonical(reply->toJson()), canonical(parseJson(*c.decoded)));
}

// The record used by the round-trip test, with one identity, one passkey whose creation time is a
// large integral millisecond count, and a createdAt of 5.
constexpr const char* fullAccount = R"({"accountId":"a1","identities":[{"provider":"apple","linkedAt":1}],"passkeys":[{"id":"k1","createdAt":1700000000000}],"createdAt":5})";

// Taken together, the cases require the following. A fractional retryAfter fails. Provider flags
// must be booleans, and a false flag is kept. One wrongly typed field fails the whole body. An
// account needs a passkeys array, which may be empty but not missing or null. An identity needs a
// provider. Arrays, HTML and empty bodies decode to nothing.
INSTANTIATE_TEST_SUITE_P(Cases, EnvelopeDecoding,
    ::testing::Values(
        EnvelopeCase { "EmptyObjectHasNoFields", "{}", "{}" },
        EnvelopeCase { "UnknownKeyIgnored", R"({"novel":[1,2],"status":"verified"})", R"({"status":"verified"})" },
        EnvelopeCase { "NullLeavesFieldAbsent", R"({"status":null,"account":null})", "{}" },
        EnvelopeCase { "IntegralRetryAfter", R"({"error":"RATE_LIMITED","retryAfter":3})", R"({"error":"RATE_LIMITED","retryAfter":3})" },
        EnvelopeCase { "FractionalRetryAfterFails", R"({"retryAfter":2.5})", std::nullopt },
        EnvelopeCase { "ProvidersKeepFalse", R"({"providers":{"apple":true,"google":false}})", R"({"providers":{"apple":true,"google":false}})" },
        EnvelopeCase { "ProviderValueNotBooleanFails", R"({"providers":{"apple":1}})", std::nullopt },
        EnvelopeCase { "WrongTypeFailsWholeEnvelope", R"({"status":3,"proof":"p"})", std::nullopt },
        EnvelopeCase { "AccountRecord", R"({"account":{"accountId":"a1","identities":[{"provider":"apple","linkedAt":1}],"passkeys":[{"id":"k1","createdAt":1700000000000}],"createdAt":5}})",
            R"({"account":{"accountId":"a1","identities":[{"provider":"apple","linkedAt":1}],"passkeys":[{"id":"k1","createdAt":1700000000000}],"createdAt":5}})" },
        EnvelopeCase { "AccountWithEmptyPasskeys", R"({"account":{"accountId":"a","identities":[],"passkeys":[],"createdAt":0}})",
            R"({"account":{"accountId":"a","identities":[],"passkeys":[],"createdAt":0}})" },
        EnvelopeCase { "AccountWithoutPasskeysFails", R"({"account":{"accountId":"a","identities":[],"createdAt":0}})", std::nullopt },
        EnvelopeCase { "AccountWithNullPasskeysFails", R"({"account":{"accountId":"a","identities":[],"passkeys":null,"createdAt":0}})", std::nullopt },
        EnvelopeCase { "IdentityWithoutProviderFails", R"({"identity":{}})", std::nullopt },
        EnvelopeCase { "TransactionStart", R"({"transactionId":"t","ownerSecret":"s","authorizationURL":"https://x/","expiresAt":1.5e12,"returning":true,"identity":{"provider":"google"}})",
            R"({"transactionId":"t","ownerSecret":"s","authorizationURL":"https://x/","expiresAt":1.5e12,"returning":true,"identity":{"provider":"google"}})" },
        EnvelopeCase { "ArrayIsNoEnvelope", "[]", std::nullopt },
        EnvelopeCase { "TextIsNoEnvelope", "<html>busy</html>", std::nullopt },
        EnvelopeCase { "EmptyBodyIsNoEnvelope", "", std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// Checks both directions: fromJson of the encoded record equals the decoded record, and the
// encoding equals the original text apart from key order and number form.
TEST(AccountRecord, EncodesWithTheKeysItDecodes)
{
    const auto reply = decodeAccountReply(std::string(R"({"account":)") + fullAccount + "}");
    ASSERT_TRUE(reply && reply->account);
    EXPECT_EQ(PellowmarAccount::fromJson(reply->account->toJson()), *reply->account);
    EXPECT_EQ(canonical(reply->account->toJson()), canonical(parseJson(fullAccount)));
}

} // namespace
} // namespace pellowmar
