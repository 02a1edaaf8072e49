#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// What a quit leaves beside the install when the update it was to install
// could not be installed, for the next start to tell: the update's version,
// its build as the feed wrote it and its archive's digest, one a line; then,
// when things in the install folder that are not the app's were why, a line
// "foreign-entries" (or "foreign-entries-and-more" when there were more than
// those named) and the first few of them, one a line, as an interface text
// shows them (text/shown-file-name.h), which no line break can be part of.
// A record of the three lines alone, as earlier versions write it, tells no
// reason.
struct FailedInstall {
    std::string version;
    std::string build;
    std::string digest;
    std::vector<std::string> foreignEntries;
    bool moreForeignEntries = false;

    friend bool operator==(const FailedInstall&, const FailedInstall&) = default;
};

// The longest record a start reads: far more than the three lines and the
// few names of a record of ours.
inline constexpr std::size_t longestFailedInstallRecord = 4096;

std::string failedInstallRecordText(const FailedInstall& failure);

// The record in `text`, or nothing when it lacks its first three lines. A
// reason that does not read as one of ours is left out, and the update is
// told without it; the names are taken as an interface text shows them.
std::optional<FailedInstall> parseFailedInstallRecord(std::string_view text);

} // namespace pellowmar
