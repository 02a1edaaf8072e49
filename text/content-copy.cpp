#include "text/content-copy.h"

#include <mutex>

namespace pellowmar {

namespace {

std::mutex& contentCopyLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<const TextTable>& contentCopySlot()
{
    static std::shared_ptr<const TextTable> slot;
    return slot;
}

} // namespace

std::shared_ptr<const TextTable> installedContentCopy()
{
    std::lock_guard guard(contentCopyLock());
    return contentCopySlot();
}

void installContentCopy(std::shared_ptr<const TextTable> table)
{
    std::shared_ptr<const TextTable> previous;
    {
        std::lock_guard guard(contentCopyLock());
        previous = std::exchange(contentCopySlot(), std::move(table));
    }
    // `previous` may be the last reference; freeing a large table outside the lock
    // keeps lookups on other threads from waiting for it.
}

} // namespace pellowmar
