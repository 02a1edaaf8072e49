#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pellowmar {

// The "pellowmar:" links the app receives from the desktop (its own start
// arguments, or those a second start forwards to the running instance),
// offered to whoever waits for one before the app's own link handling sees
// them. An open web sign-in waits here for the link with which the service's
// page returns; the app offers every incoming link first and handles only those
// nobody took.
//
// Main thread only. Claims are asked in the order they were made.
class CallbackLinks {
public:
    // Looks at a link as it arrived (raw text, never normalised) and answers
    // whether it took it.
    using Claim = std::function<bool(std::string_view link)>;

    // Keeps a claim in place; dropping it withdraws the claim. May outlive the
    // CallbackLinks it came from.
    class Registration {
    public:
        Registration() = default;
        ~Registration();
        Registration(Registration&& other) noexcept;
        Registration& operator=(Registration&& other) noexcept;
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        friend class CallbackLinks;
        struct Entry;
        explicit Registration(std::shared_ptr<Entry> entry);
        void withdraw();
        std::shared_ptr<Entry> entry_;
    };

    CallbackLinks();
    ~CallbackLinks();
    CallbackLinks(const CallbackLinks&) = delete;
    CallbackLinks& operator=(const CallbackLinks&) = delete;

    [[nodiscard]] Registration claim(Claim claim);

    // True when a claim took the link; the caller then does nothing more with
    // it.
    bool offer(std::string_view link);

private:
    struct Claims;
    std::shared_ptr<Claims> claims_;
};

} // namespace pellowmar
