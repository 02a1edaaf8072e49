#pragma once
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace pellowmar {

// Thrown where a flow notices that it was cancelled. Flows drop it silently:
// a cancelled flow was superseded or abandoned on purpose, so there is nothing
// to show.
class CancelledError : public std::exception {
public:
    const char* what() const noexcept override;
};

namespace detail {
struct CancellationState;
}

// Removes a cancellation callback when it goes out of scope. A callback that a
// cancelling thread has already picked up may still run once afterwards, so
// callbacks hold their data by shared ownership, never by reference.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id);
    ~CancellationRegistration();
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;

private:
    void reset();

    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

// The read side of a cancellation: flows and worker jobs look at it, only the
// source can set it. A default token is never cancelled. Copies share one state,
// and any thread may read it.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    // Throws CancelledError when the token is cancelled.
    void throwIfCancelled() const;

    // Runs `callback` once when the token is cancelled: at once, on this thread,
    // when it already is; otherwise on the thread that cancels. The callback must
    // only hand the news on (post, notify), never run a flow's code itself.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state);

    std::shared_ptr<detail::CancellationState> state_;
};

// The write side: whoever started a flow keeps the source and cancels through
// it. Destroying the source does not cancel; its tokens simply stay as they are.
class CancellationSource {
public:
    CancellationSource();

    CancellationToken token() const;
    bool isCancelled() const;
    // Safe from any thread; later calls do nothing.
    void cancel();

private:
    std::shared_ptr<detail::CancellationState> state_;
};

} // namespace pellowmar
