#pragma once
#include "base/async-cancellation.h"
#include "base/base64.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// Keyed secure storage of the account's two secrets: the session token (item
// "session", its UTF-8 bytes) and the tokens signed out but not yet retired at
// the service (item "revocations", a compact JSON array of strings, deleted
// rather than written when the list is empty). Nothing else about an account is
// kept on the machine.
//
// Implementations never fall back to anything less secure: when their store
// cannot be reached, every call throws AccountFailure "KEYCHAIN_UNAVAILABLE".
class AccountCredentials {
public:
    static constexpr std::string_view sessionKey = "session";
    static constexpr std::string_view revocationsKey = "revocations";

    virtual ~AccountCredentials() = default;

    // The stored bytes, or no value when there is no item. May wait for the
    // person to unlock the store; a cancelled `stop` ends that wait with
    // CancelledError. Callable from any thread.
    virtual std::optional<Bytes> data(const std::string& key, const CancellationToken& stop) = 0;
    std::optional<Bytes> data(const std::string& key) { return data(key, CancellationToken()); }
    // With bytes: creates or replaces the item. Without: deletes it; a missing
    // item counts as deleted. A failed write leaves the item as it was. May
    // wait for an unlock as a read does, and `stop` ends that wait the same
    // way. Callable from any thread.
    virtual void set(const std::optional<Bytes>& bytes, const std::string& key, const CancellationToken& stop) = 0;
    void set(const std::optional<Bytes>& bytes, const std::string& key) { set(bytes, key, CancellationToken()); }

    // Writes the session token, or deletes the item when there is none.
    void setSession(const std::optional<std::string>& token, const CancellationToken& stop = {});
    // Writes the list, or deletes the item when the list is empty.
    void setRevocations(const std::vector<std::string>& tokens, const CancellationToken& stop = {});
};

// The session token in the item's bytes: no value without an item or when the
// bytes are not UTF-8 text.
std::optional<std::string> sessionTokenFromBytes(const std::optional<Bytes>& bytes);

// The revocation list in the item's bytes: empty without an item, no value when
// the bytes are not a JSON array of strings.
std::optional<std::vector<std::string>> revocationsFromBytes(const std::optional<Bytes>& bytes);

} // namespace pellowmar
