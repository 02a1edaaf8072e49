#pragma once
#include <filesystem>

namespace pellowmar {

class SharedStore;

// The file operations the migrations and the storage scans are built from.
// None of them follows a symbolic link: a link where a migration would read or
// move means something else wrote into the container, so they stop with
// FileError(EPERM) instead of touching whatever the link points at. Other
// failures are the file system's own, as FileError naming the operation and
// the path.

// Throws FileError(EPERM) when the item itself is a symbolic link; returns
// quietly when it is not, or when its kind cannot be read (nothing there).
void rejectSymbolicLink(const std::filesystem::path& item);

// The same for the item and everything below it, at every depth.
void rejectSymbolicLinks(const std::filesystem::path& item);

// Creates `folder` with its missing parents. The folder must lie strictly
// inside the store's root, and neither the root nor any folder on the way may be
// a symbolic link; otherwise FileError(EPERM).
void ensureDirectory(const SharedStore& store, const std::filesystem::path& folder);

// Moves `source` into `target` without ever replacing or removing anything at
// the target: a missing target receives the source; folders are merged entry by
// entry; a file identical to the one at the target is redundant and removed
// from the source; a differing file, or a file meeting a folder, throws
// FileError(EEXIST) for the target path. Whatever was moved before an error
// stays moved. A missing source is nothing to do.
void mergeDirectory(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace pellowmar
