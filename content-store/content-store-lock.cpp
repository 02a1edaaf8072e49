/*
 * Keeps an exclusive flock on a file in the store's root while a ContentStoreLock lives, so one
 * process at a time uses the local content. A lock held elsewhere throws ContentStoreInUse; other
 * failures are logged and thrown as storage unavailable.
 */
#include "content-store/content-store-lock.h"

#include "content/product-error.h"
#include "text/copy.h"

#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace pellowmar {

std::string ContentStoreInUse::description() const
{
    // The notice is looked up in the current interface language.
    return Copy::text("另一个 pellowmar 正在使用本地内容。请先退出它，再重新打开 pellowmar。", UILanguage::current());
}

std::filesystem::path ContentStoreLock::path(const SharedStore& store)
{
    return store.root() / ".content-store.lock";
}

ContentStoreLock::ContentStoreLock(const SharedStore& store)
{
    const std::filesystem::path file = path(store);
    std::error_code ignored;
    // A first start finds no container yet.
    std::filesystem::create_directories(file.parent_path(), ignored);
    descriptor_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (descriptor_ < 0) {
        qWarning("content store: cannot open the lock %s: %s", file.c_str(), std::strerror(errno));
        throw ProductError::storageUnavailable();
    }
    int result = 0;
    do {
        // LOCK_NB makes the call fail at once with EWOULDBLOCK when another holder exists; an
        // interruption by a signal is retried.
        result = ::flock(descriptor_, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return;
    // Saved before close, which may change errno.
    const int error = errno;
    ::close(descriptor_);
    descriptor_ = -1;
    if (error == EWOULDBLOCK)
        throw ContentStoreInUse();
    qWarning("content store: cannot lock %s: %s", file.c_str(), std::strerror(error));
    throw ProductError::storageUnavailable();
}

ContentStoreLock::~ContentStoreLock()
{
    // Closing the file releases the lock.
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

} // namespace pellowmar
