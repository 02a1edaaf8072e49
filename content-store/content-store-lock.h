#pragma once
// The content store belongs to one process at a time. The app holds this lock
// for as long as it runs, so that no second process, however it was started,
// tidies away another's downloads in progress or the version it plays from.
// The lock is the kernel's lock on an open file: it goes with the process
// however the process ends, and no program the app starts inherits it.
#include "base/error.h"
#include "store/shared-store.h"

#include <filesystem>

namespace pellowmar {

// Another process holds the store.
class ContentStoreInUse : public LocalizedError {
public:
    std::string description() const override;
};

class ContentStoreLock {
public:
    // Takes the store's lock at once. Throws ContentStoreInUse when another
    // process holds it, ProductError::storageUnavailable when the lock file
    // cannot be opened.
    explicit ContentStoreLock(const SharedStore& store);
    ~ContentStoreLock();
    ContentStoreLock(const ContentStoreLock&) = delete;
    ContentStoreLock& operator=(const ContentStoreLock&) = delete;

    // The lock file, in the group container's root.
    static std::filesystem::path path(const SharedStore& store);

private:
    int descriptor_ = -1;
};

} // namespace pellowmar
