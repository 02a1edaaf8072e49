#pragma once

namespace pellowmar {

class SharedStore;
class VersionIndexes;

// Rebuilds "downloaded-performers.json" from what the content store holds: every
// performer of the installed directory (or the built-in roster) gets its current
// sprite folder, keeps the sprite folders recorded before, and gains every scene
// file that any version's index files list for it. Entries are never removed, so
// that the files of a performer who left the directory stay attributable to it;
// the list only grows.
//
// Unreadable index files, scene entries and store entries are skipped. Throws
// FileError only when the state folder cannot be created or the file cannot be
// written; the old file then stays as it was.
void reconcileDownloadedPerformers(const SharedStore& store);

// The same with the versions' index files read through `readings`, which a
// launch shares with its other questions: a version whose catalog loads lends
// its scenes, one whose catalog does not is read as above.
void reconcileDownloadedPerformers(const SharedStore& store, VersionIndexes& readings);

} // namespace pellowmar
