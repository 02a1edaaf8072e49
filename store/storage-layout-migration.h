#pragma once

namespace pellowmar {

class SharedStore;
struct MigrationContentAccess;

// Moves whatever older builds left directly in the container's root into
// storage layout 2 (state files into the state folder, receipts and download
// staging into the cache folder), then records the layout. Runs at every
// launch: each step does nothing once its source is gone, so a second run
// changes nothing. Throws at the first failure (FileError: EPERM for a
// symbolic link, EEXIST for a file that differs from the one already in
// place); the steps done so far stay done and the next launch goes on.
void migrateStorageLayout(const SharedStore& store, const MigrationContentAccess& content);

} // namespace pellowmar
