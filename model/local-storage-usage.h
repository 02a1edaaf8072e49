#pragma once
// What the local-data section shows and clears, computed from the scan of the
// downloaded content (ContentHooks::storageEntries). Both run on a worker
// thread.
#include "content-store/local-data-usage.h"
#include "model/content-hooks.h"

#include <vector>

namespace pellowmar {

class SharedStore;

// Bytes per performer the app knows (largest first, then by id), the bytes
// of files that belong to nobody, and the performers with files that the app
// no longer knows (named from "downloaded-performers.json", else by their id;
// sorted by id).
LocalDataUsage localDataUsage(const std::vector<LocalContentEntry>& entries, const SharedStore& store);

// Removes every downloaded content folder, the staging folder and the widget
// receipts, including where they lay before storage layout 2, in a fixed
// order; the first failure is thrown and the later paths stay. The draft, the
// arrangements, the selection, the preferences, the journal and the list of
// downloaded performers are never touched.
void removeDownloadedContent(const SharedStore& store);

} // namespace pellowmar
