#pragma once
#include <chrono>
#include <compare>

namespace pellowmar {

// An instant, kept as seconds since 2001-01-01 00:00:00 UTC (the reference date
// of every stored date).
class Date {
public:
    // Seconds between the Unix epoch and the reference date.
    static constexpr double referenceFromUnix = 978307200.0;

    constexpr Date() = default;
    static constexpr Date fromReferenceSeconds(double seconds) { return Date(seconds); }
    static constexpr Date fromUnixSeconds(double seconds) { return Date(seconds - referenceFromUnix); }
    static Date fromSystemTime(std::chrono::system_clock::time_point time);
    static Date now();

    constexpr double referenceSeconds() const { return seconds_; }
    constexpr double unixSeconds() const { return seconds_ + referenceFromUnix; }
    std::chrono::system_clock::time_point toSystemTime() const;

    constexpr Date addingSeconds(double seconds) const { return Date(seconds_ + seconds); }
    constexpr double secondsSince(Date other) const { return seconds_ - other.seconds_; }

    constexpr auto operator<=>(const Date&) const = default;

private:
    constexpr explicit Date(double seconds)
        : seconds_(seconds)
    {
    }
    double seconds_ = 0;
};

} // namespace pellowmar
