/*
 * Swaps two folders through renameat2 with RENAME_EXCHANGE, resolving relative paths from the
 * working directory, and reports errno as a filesystem_error.
 */
#include "platform/folder-swap.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <system_error>

namespace pellowmar {

void exchangeFolders(const std::filesystem::path& first, const std::filesystem::path& second)
{
    if (::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
        throw std::filesystem::filesystem_error("exchange folders", first, second,
            std::error_code(errno, std::generic_category()));
}

} // namespace pellowmar
