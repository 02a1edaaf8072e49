#pragma once
// What a portable install holds of its own. An update replaces the install
// folder whole, and the old one goes; so it may only replace a folder that
// holds nothing but what its archive put there: a marker planted in a folder
// that keeps other programs too must not take them with it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// The file in every portable archive that lists the archive's own files and
// links, itself among them: one path relative to the archive's top folder a
// line. The packaging writes it as the last step of the install it packs.
inline constexpr std::string_view archiveFileList = "share/pellowmar/archive-files.txt";

// Why a folder may not be replaced by an update.
struct InstallRefusal {
    // For the log: control characters of the names in it shown as "?".
    std::string reason;
    // When what the folder holds beside its archive's files is the reason:
    // the first few of those entries, relative to the folder, a folder among
    // them with a trailing "/"; empty for every other reason.
    std::vector<std::string> foreignEntries;
    // The folder holds more such entries than these.
    bool moreForeignEntries = false;

    // A refusal for any other reason.
    static InstallRefusal because(std::string reason)
    {
        InstallRefusal refusal;
        refusal.reason = std::move(reason);
        return refusal;
    }
};

// How many entries that are not its archive's an install's check names.
inline constexpr std::size_t namedForeignEntries = 3;

// What the install at `root` holds that its archive did not put there, or
// nothing when it holds only the files and links its list names, the folders
// that lead to them and the installer's marker (files of the list that are
// missing are fine). Without a readable list nothing in it can be told as
// ours, which is an answer too. The walk names a folder that is not the
// archive's without entering it, stops once it has more than
// `namedForeignEntries` to name, and follows no link.
std::optional<InstallRefusal> foreignInstallContent(const std::filesystem::path& root);

} // namespace pellowmar
