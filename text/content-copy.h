#pragma once
#include "text/text-table.h"

#include <memory>

namespace pellowmar {

// The content text table of the installed performer directory: the built-in
// content rows merged with the directory's own copy rows. The performer directory
// cache owns what goes in here; the text lookup only reads it. It lives in the
// text library because the lookup sits below the content model.

// The table now installed, or null when no directory is installed (the lookup
// then uses the built-in content table). The reference is taken under a lock and
// the table is immutable, so the caller may use it after the lock is released.
std::shared_ptr<const TextTable> installedContentCopy();

// Installs `table` (null removes it) for every later lookup. The performer
// directory cache calls this while it holds its own lock, so that its directory
// and this table change together; this lock is taken last and held only for the
// pointer swap, so no lock order can invert.
void installContentCopy(std::shared_ptr<const TextTable> table);

} // namespace pellowmar
