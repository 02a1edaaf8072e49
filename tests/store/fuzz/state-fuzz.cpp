// Lays out a group container from one input (see fuzz-files.h): the state
// folder's files under "state/", the caches folder's under "cache/" and the
// files of the older layout under "root/". Then reads every state file the way
// the app and the widget extension do, and runs the launch's reconciliation,
// which rewrites some of them. Whatever the files, each reader fails only in
// the way it documents, and what the store writes it can read again.
#include "base/file.h"
#include "base/json.h"
#include "content-store/downloaded-performers-reconciliation.h"
#include "content/desktop-draft.h"
#include "content/performer.h"
#include "content/product-error.h"
#include "store/app-upgrade-journal.h"
#include "store/downloaded-performer.h"
#include "store/published-desktop.h"
#include "store/raw-state-readers.h"
#include "store/shared-store.h"
#include "store/upgrade-reconciliation.h"
#include "store/widget-receipt.h"
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "text/language-preference.h"

#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void readPublication(const SharedStore& store)
{
    std::optional<LoadedPublication> loaded;
    try {
        loaded = store.loadPublication();
    } catch (const FileError&) {
    } catch (const JsonError&) {
    } catch (const ProductError&) {
    }
    if (!loaded)
        return;
    const PublishedDesktop& publication = loaded->publication;
    require(publication.isValid());
    (void)publication.sceneBySlot();
    for (int slot = 0; slot < 9; ++slot) {
        (void)publication.scene(slot);
        (void)store.readReceipt(slot, publication);
    }
}

void readPending(const SharedStore& store)
{
    try {
        if (const auto composition = store.loadPendingComposition())
            require(composition->isValid());
    } catch (const ProductError&) {
    }
}

// A draft that loads and converts is saved again, as editing does; the saved
// file must load and convert in turn.
void readAndResaveDraft(const SharedStore& store)
{
    std::optional<SavedDesktopDraft> saved;
    try {
        saved = store.loadDraft();
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    if (!saved)
        return;
    (void)saved->performersMissingScenes();
    const auto draft = DesktopDraft::fromSaved(*saved);
    if (!draft)
        return;
    try {
        store.saveDraft(*draft);
    } catch (const FileError&) {
        return;
    }
    const auto again = store.loadDraft();
    require(again && DesktopDraft::fromSaved(*again));
}

void readJournal(const SharedStore& store)
{
    try {
        (void)store.loadUpgradeJournal();
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    (void)store.loadUpgradeJournalTolerantly();
}

// The launch: the journal is reconciled with this build, a missing draft is
// rebuilt, and the journal is written. Afterwards it must decode.
void launch(const SharedStore& store)
{
    const UpgradeHooks hooks {[](const SharedStore& s) { reconcileDownloadedPerformers(s); }, [] {}};
    try {
        reconcileUpgrade("fuzz-build", store, hooks);
    } catch (const FileError&) {
        return;
    }
    (void)store.loadUpgradeJournal();
    (void)readDownloadedPerformers(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const test::TempDir container;
    const SharedStore store(container.path());
    test::writeFuzzFiles(test::splitFuzzFiles(test::fuzzText(data, size)),
        {{"state", store.stateFolder()}, {"cache", store.cacheFolder()}, {"root", store.root()}});

    readPublication(store);
    readPending(store);
    (void)store.loadSharedPreferences().resolved();
    (void)store.loadSelection();
    (void)readDownloadedPerformers(store);
    readJournal(store);
    (void)store.shownGrid();
    (void)store.performerForShownGrid(Performer::builtIn());
    (void)store.performersInUse();
    readAndResaveDraft(store);
    launch(store);
    return 0;
}
