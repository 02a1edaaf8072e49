#pragma once

namespace pellowmar {

// Leaves the crypto library's memory to the end of the process, called first
// thing in main, before anything uses TLS. By default the library frees its
// shared state in an exit handler of the process, while a thread that Qt's
// network access ran may still be ending and freeing its own part of the same
// state: the two free some of it twice, and the program aborts on its way out
// ("double free or corruption") now and then, after all its work is done.
void keepCryptoLibraryUntilProcessEnd();

} // namespace pellowmar
