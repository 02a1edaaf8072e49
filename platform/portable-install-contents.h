#pragma once
// What a portable install holds of its own. An update replaces the install
// folder whole, and the old one goes; so it may only replace a folder that
// holds nothing but what its archive put there: a marker planted in a folder
// that keeps other programs too must not take them with it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// The file in every portable archive that lists the archive's own files and
// links, itself among them: one path relative to the archive's top folder a
// line. The packaging writes it as the last step of the install it packs.
inline constexpr std::string_view archiveFileList = "share/pellowmar/archive-files.txt";

// What the install at `root` holds that its archive did not put there, or
// nothing when it holds only the files and links its list names, the folders
// that lead to them and the installer's marker (files of the list that are
// missing are fine). Without a readable list nothing in it can be told as
// ours, which is an answer too. The walk stops at the first stranger and
// follows no link. The answer is for the log.
std::optional<std::string> foreignInstallContent(const std::filesystem::path& root);

} // namespace pellowmar
