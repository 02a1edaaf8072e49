// Lays out a content store from one input (see fuzz-files.h): files of the
// store under "store/" (its pointers "current.json" and "staged.json", the
// preview pin "preview.json", version folders), of the store's older place
// under "legacy/" and of the state folder under "state/". Then reads it the way
// the launch does: the pointers, the versions they name, the preview pin
// honoured and removed, the downloaded performers checked against the store.
// Whatever the files, the readers never fail, and no name read from a file
// reaches the disk unless it is a version name.
#include "base/file.h"
#include "content-store/content-library.h"
#include "content-store/content-version-name.h"
#include "content-store/downloaded-performers-reconciliation.h"
#include "content/performer.h"
#include "store/downloaded-performer.h"
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"

#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::optional<std::string> pointer(const ContentLibrary& library, std::string_view name)
{
    auto version = library.readPointer(name);
    require(!version || isContentVersionName(*version));
    return version;
}

void askOfVersion(const ContentLibrary& library, const std::optional<std::string>& version)
{
    if (!version)
        return;
    const auto folder = library.installedVersion(*version);
    if (!folder)
        return;
    require(folder->parent_path() == library.storeFolder() || folder->parent_path() == library.legacyStoreFolder());
    for (const Performer& performer : Performer::builtIn())
        (void)library.hasCompleteFiles(performer, *folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const test::TempDir container;
    const ContentLibrary library {SharedStore(container.path())};
    test::writeFuzzFiles(test::splitFuzzFiles(test::fuzzText(data, size)),
        {{"store", library.storeFolder()}, {"legacy", library.legacyStoreFolder()},
            {"state", library.store().stateFolder()}});

    askOfVersion(library, pointer(library, ContentLibrary::stagedPointerName));
    (void)library.preparePreviewPin();
    askOfVersion(library, pointer(library, ContentLibrary::currentPointerName));
    try {
        reconcileDownloadedPerformers(library.store());
    } catch (const FileError&) {
        return 0;
    }
    (void)readDownloadedPerformers(library.store());
    return 0;
}
