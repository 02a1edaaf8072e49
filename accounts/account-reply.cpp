/*
 * Maps the account service's JSON to and from the reply structures. Each fromJson reads its keys
 * through a JsonReader, and each toJson writes the same keys through a chained JsonWriter, so a
 * value survives the round trip by key name. decodeAccountReply is the entry point for raw reply
 * bodies.
 */
#include "accounts/account-reply.h"

#include "base/json.h"

namespace pellowmar {

AccountIdentity AccountIdentity::fromJson(const Json& json)
{
    const JsonReader reader(json);
    // Both keys are read with required, unlike the optional fields of AccountReply.
    return { reader.required<std::string>("provider"), reader.required<double>("linkedAt") };
}

Json AccountIdentity::toJson() const
{
    return JsonWriter().set("provider", provider).set("linkedAt", linkedAt).take();
}

AccountPasskey AccountPasskey::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return { reader.required<std::string>("id"), reader.required<double>("createdAt") };
}

Json AccountPasskey::toJson() const
{
    return JsonWriter().set("id", id).set("createdAt", createdAt).take();
}

// All four keys are read with required, while an AccountReply reads its "account" key with
// optional.
PellowmarAccount PellowmarAccount::fromJson(const Json& json)
{
    const JsonReader reader(json);
    return {
        reader.required<std::string>("accountId"),
        reader.required<std::vector<AccountIdentity>>("identities"),
        reader.required<std::vector<AccountPasskey>>("passkeys"),
        reader.required<double>("createdAt"),
    };
}

Json PellowmarAccount::toJson() const
{
    return JsonWriter()
        .set("accountId", accountId)
        .set("identities", identities)
        .set("passkeys", passkeys)
        .set("createdAt", createdAt)
        .take();
}

AccountReply::ProviderIdentity AccountReply::ProviderIdentity::fromJson(const Json& json)
{
    return { JsonReader(json).required<std::string>("provider") };
}

Json AccountReply::ProviderIdentity::toJson() const
{
    return JsonWriter().set("provider", provider).take();
}

// Each key is read independently, so a reply may carry any subset. For example,
// {"status":"deleted"} yields a reply with only status set, which is all recheckOutcome reads.
AccountReply AccountReply::fromJson(const Json& json)
{
    const JsonReader reader(json);
    AccountReply reply;
    reply.account = reader.optional<PellowmarAccount>("account");
    reply.sessionToken = reader.optional<std::string>("sessionToken");
    reply.expiresAt = reader.optional<double>("expiresAt");
    reply.providers = reader.optional<std::map<std::string, bool>>("providers");
    reply.status = reader.optional<std::string>("status");
    reply.type = reader.optional<std::string>("type");
    reply.purpose = reader.optional<std::string>("purpose");
    reply.error = reader.optional<std::string>("error");
    // Read as a 64-bit integer, unlike the timestamps, which are read as doubles.
    reply.retryAfter = reader.optional<std::int64_t>("retryAfter");
    reply.ownerSecret = reader.optional<std::string>("ownerSecret");
    reply.transactionId = reader.optional<std::string>("transactionId");
    reply.authorizationURL = reader.optional<std::string>("authorizationURL");
    reply.proof = reader.optional<std::string>("proof");
    reply.returning = reader.optional<bool>("returning");
    reply.identity = reader.optional<ProviderIdentity>("identity");
    return reply;
}

Json AccountReply::toJson() const
{
    // The keys match those read by fromJson, so encoding and decoding again gives an equal reply
    // under the defaulted operator==.
    return JsonWriter()
        .set("account", account)
        .set("sessionToken", sessionToken)
        .set("expiresAt", expiresAt)
        .set("providers", providers)
        .set("status", status)
        .set("type", type)
        .set("purpose", purpose)
        .set("error", error)
        .set("retryAfter", retryAfter)
        .set("ownerSecret", ownerSecret)
        .set("transactionId", transactionId)
        .set("authorizationURL", authorizationURL)
        .set("proof", proof)
        .set("returning", returning)
        .set("identity", identity)
        .take();
}

// Only JsonError is turned into no value; any other exception propagates to the caller. A body
// such as "oops" that cannot be parsed yields no value.
std::optional<AccountReply> decodeAccountReply(std::string_view body)
{
    try {
        return AccountReply::fromJson(parseJson(body));
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

} // namespace pellowmar
