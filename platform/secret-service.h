#pragma once
#include "base/async-cancellation.h"
#include "base/base64.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace pellowmar {

// Why the desktop's secret service did not do what was asked. The user fixes
// the two differently: one needs a keyring service installed or started, the
// other an unlocked keyring.
enum class SecretServiceProblem {
    // Nothing answers for secrets on the session bus, or there is no session
    // bus at all.
    noService,
    // The service answered but kept the items from us: a keyring that stayed
    // locked, an unlock prompt dismissed or left unanswered, access denied.
    refused,
};

// A request to the desktop's secret service that did not succeed. `request`
// names the call ("lookup", "store", "clear"); the message carries the
// service's own words, for the log.
class SecretServiceError : public std::runtime_error {
public:
    SecretServiceError(std::string request, SecretServiceProblem problem, const std::string& detail);
    const std::string& request() const { return request_; }
    SecretServiceProblem problem() const { return problem_; }

private:
    std::string request_;
    SecretServiceProblem problem_;
};

// The secrets of one service name in the desktop's secret service (the login
// keyring), one item per key, told apart by the attributes "service" and
// "account"; new items go into the user's default collection. The values never
// touch a file of ours, and there is no other place they fall back to: when
// the service cannot be reached, every call throws.
//
// A locked item or collection is unlocked through the service, which shows its
// own unlock prompt where the desktop has one. An item that stays locked,
// whatever the reason, fails the call: a read never mistakes it for a missing
// item, and a removal succeeds only once no item is left.
//
// The calls block until the service answers, as the account store expects of
// its credential store, but never longer than `answerTime`, which includes the
// time a person takes to answer the prompt. A prompt still open then stays on
// screen (asking the service to close it ends some keyring daemons) and the
// call fails as refused; answering it later only unlocks the keyring. A call
// whose `stop` token is cancelled stops waiting at once and throws
// CancelledError, the prompt again left on screen: a caller on a worker
// thread is not held up by a prompt nobody answers when its process ends.
class SecretServiceItems {
public:
    static constexpr std::chrono::seconds defaultAnswerTime { 120 };

    explicit SecretServiceItems(std::string service, std::chrono::milliseconds answerTime = defaultAnswerTime);

    const std::string& service() const { return service_; }

    // The item's bytes, or no value when there is no item. Throws
    // SecretServiceError.
    std::optional<Bytes> read(const std::string& key, const CancellationToken& stop = {}) const;
    // Creates the item or replaces its value. Throws SecretServiceError; the
    // previous value then stays.
    void write(const std::string& key, const Bytes& value, const CancellationToken& stop = {}) const;
    // Removes the item; a missing item counts as removed. Throws
    // SecretServiceError while an item is left.
    void remove(const std::string& key, const CancellationToken& stop = {}) const;

private:
    std::string service_;
    std::chrono::milliseconds answerTime_;
};

} // namespace pellowmar
