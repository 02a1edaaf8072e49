#pragma once
#include "base/base64.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace pellowmar {

// A request to the desktop's secret service that did not succeed: no service on
// the session bus, a collection that stayed locked, access refused. `request`
// names the call ("lookup", "store", "clear").
class SecretServiceError : public std::runtime_error {
public:
    SecretServiceError(std::string request, const std::string& detail);
    const std::string& request() const { return request_; }

private:
    std::string request_;
};

// The secrets of one service name in the user's default collection of the
// desktop's secret service (the login keyring), one item per key, told apart by
// the attributes "service" and "account". The values never touch a file of
// ours, and there is no other place they fall back to: when the service cannot
// be reached, every call throws.
//
// The calls block until the service answers, as the account store expects of
// its credential store; a collection the user must unlock first makes the
// service show its own prompt meanwhile.
class SecretServiceItems {
public:
    explicit SecretServiceItems(std::string service);

    const std::string& service() const { return service_; }

    // The item's bytes, or no value when there is no item. Throws
    // SecretServiceError.
    std::optional<Bytes> read(const std::string& key) const;
    // Creates the item or replaces its value. Throws SecretServiceError; the
    // previous value then stays.
    void write(const std::string& key, const Bytes& value) const;
    // Removes the item; a missing item counts as removed. Throws
    // SecretServiceError.
    void remove(const std::string& key) const;

private:
    std::string service_;
};

} // namespace pellowmar
