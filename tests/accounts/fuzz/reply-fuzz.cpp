// Reads one account service reply body the way the account store does: the
// envelope with its account record, then what the sign-in flow takes from a
// transaction (its authorization page and its deadline). The same bytes are
// also read as the two credential items another program may have written into
// the secret service. Whatever the bytes, an envelope either decodes or is
// refused as a whole, and what decodes is written back unchanged.
#include "accounts/account-authorization.h"
#include "accounts/account-credentials.h"
#include "accounts/account-reply.h"
#include "base/json.h"
#include "base/url-components.h"
#include "tests/support/fuzz-files.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void followTransaction(const AccountReply& reply)
{
    constexpr std::array<std::string_view, 4> providers {"apple", "google", "passkey", "other"};
    for (const std::string_view provider : providers) {
        if (reply.authorizationURL && isAuthorizationPage(*reply.authorizationURL, provider)) {
            const auto page = parseUrlComponents(*reply.authorizationURL);
            require(page && page->scheme == "https" && !page->user && !page->password);
        }
        const double now = 1.8e9;
        if (const auto deadline = authorizationDeadline(provider, reply.expiresAt, now)) {
            const auto window = provider == "passkey" ? AccountAuthorization::passkeyWindow
                                                      : AccountAuthorization::providerWindow;
            require(deadline->count() > 0 && *deadline <= window);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body = test::fuzzText(data, size);

    if (const auto reply = decodeAccountReply(body)) {
        const auto again = decodeAccountReply(dumpJson(reply->toJson()));
        require(again && *again == *reply);
        if (reply->account)
            require(PellowmarAccount::fromJson(reply->account->toJson()) == *reply->account);
        followTransaction(*reply);
    }

    const std::optional<Bytes> item(Bytes(data, data + size));
    if (const auto token = sessionTokenFromBytes(item))
        require(*token == body);
    if (const auto revocations = revocationsFromBytes(item)) {
        for (const std::string& token : *revocations)
            (void)sessionTokenFromBytes(Bytes(token.begin(), token.end()));
    }
    return 0;
}
