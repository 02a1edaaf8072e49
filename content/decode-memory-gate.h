#pragma once
// The memory that the costliest decodes of a process may hold together,
// handed out in turns. A JPEG of more than one scan (a progressive one, as
// most photographs are now) is decoded into the coefficients of the whole
// picture, whatever size it is decoded at: up to about a hundred megabytes
// for one within its budget in full colour. The content workers decode up to
// eight pictures at once, so rather than refusing such pictures, each decode
// that keeps a whole picture's coefficients takes its bytes from one
// process-wide gate first, and waits for room when the gate is full: the
// process holds no more than the gate's capacity of them on any machine,
// however many pictures it decodes at once.
//
// Waiters are let in first come, first served, so a large decode is never
// passed over for good by smaller ones, and every wait ends: when the
// decodes ahead of it end (each is bounded by its picture's budget), or
// when the work it runs in is cancelled (base/work-cancellation.h), which
// ends it with CancelledError.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pellowmar {

class DecodeMemoryGate {
public:
    explicit DecodeMemoryGate(std::int64_t capacity);
    ~DecodeMemoryGate();
    DecodeMemoryGate(const DecodeMemoryGate&) = delete;
    DecodeMemoryGate& operator=(const DecodeMemoryGate&) = delete;

    // What a decode holds of the gate; given back when it goes.
    class Pass {
    public:
        Pass(Pass&& other) noexcept;
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        ~Pass();

    private:
        friend class DecodeMemoryGate;
        struct State;
        Pass(std::shared_ptr<State> state, std::int64_t bytes);
        std::shared_ptr<State> state_;
        std::int64_t bytes_ = 0;
    };

    // Waits until `bytes` (at most the capacity; more is taken as the
    // capacity) fit beside what the passes out now hold, after every caller
    // that came first; throws CancelledError when the work this thread runs
    // is cancelled before then.
    Pass enter(std::int64_t bytes);

    std::int64_t capacity() const;
    // How many callers wait: for tests that order a waiter by it.
    std::size_t waiting() const;

private:
    std::shared_ptr<Pass::State> state_;
};

// The gate of every decode in this process that keeps a whole JPEG's
// coefficients: room for two of the most a picture within its budget keeps
// (maxPictureCoefficientBytes).
DecodeMemoryGate& wholePictureDecodes();

} // namespace pellowmar
