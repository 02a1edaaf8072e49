#pragma once
#include "accounts/account-credentials.h"
#include "accounts/account-failure.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace pellowmar {

// Account credentials held in memory, for tests of the store and its users.
// Faults are injected per key: a refused key fails every read or write with
// "KEYCHAIN_UNAVAILABLE" (a locked keyring) and leaves the item as it was, as
// the keychain would.
class MemoryAccountCredentials : public AccountCredentials {
public:
    using AccountCredentials::data;
    using AccountCredentials::set;
    std::optional<Bytes> data(const std::string& key, const CancellationToken& stop) override;
    void set(const std::optional<Bytes>& bytes, const std::string& key, const CancellationToken& stop) override;

    // The items as stored.
    const std::map<std::string, Bytes>& items() const { return items_; }
    // The item as text, for assertions.
    std::optional<std::string> text(const std::string& key) const;

    void refuseReads(const std::string& key, bool refuse = true);
    void refuseWrites(const std::string& key, bool refuse = true);
    // Refuses everything, as a locked keyring or, with `noService`, a desktop
    // without a keyring service.
    void refuseAll(bool refuse = true, KeychainProblem problem = KeychainProblem::locked)
    {
        const std::lock_guard lock(mutex_);
        refuseAll_ = refuse;
        problem_ = problem;
    }
    // With `hold`, every read and write waits until hold(false), as behind an
    // unlock prompt nobody answers; a call whose `stop` is cancelled
    // meanwhile gives up with CancelledError and changes nothing.
    void hold(bool hold = true);
    // How many calls wait behind hold() now.
    int held() const;

private:
    // Waits while calls are held; throws CancelledError when `stop` ends the
    // wait first.
    void waitUntilReleased(std::unique_lock<std::mutex>& lock, const CancellationToken& stop);

    // The store calls from its keychain thread, the test from its own.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool hold_ = false;
    int held_ = 0;
    std::map<std::string, Bytes> items_;
    std::set<std::string> refusedReads_;
    std::set<std::string> refusedWrites_;
    bool refuseAll_ = false;
    KeychainProblem problem_ = KeychainProblem::locked;
};

} // namespace pellowmar
