#pragma once
#include <filesystem>

namespace pellowmar {

// Exchanges two folders of one file system in a single step: at every moment
// each path names one complete folder, so a process killed during an install
// leaves either the old or the new one in place. Throws std::filesystem_error.
void exchangeFolders(const std::filesystem::path& first, const std::filesystem::path& second);

} // namespace pellowmar
