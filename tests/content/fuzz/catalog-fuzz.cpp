// Lays out a content version folder from one input (its "catalog.json",
// "stories.json", "performer-scenes.json", manifests, performer directory and
// any other file, see fuzz-files.h) and loads it the ways the app does: the
// catalog with its story indexes, installing the version's directory, and the
// questions asked of installed, staged and previewed versions. Whatever the
// files, loading only ever refuses with the documented errors, the questions
// about a version never fail, and no manifest path that is taken as valid can
// lead out of the version folder.
#include "base/file.h"
#include "base/json.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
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

void askOfVersion(const std::filesystem::path& folder)
{
    (void)playablePerformers(folder);
    (void)performersAwaitingUpdate(folder);
    if (const auto manifest = versionManifest(folder)) {
        require(manifest->isValid());
        for (const auto& file : manifest->files)
            require(isContainedRelativePath(file.path));
    }
}

void askOfCatalog(const ContentCatalog& catalog, const std::filesystem::path& folder)
{
    const auto manifest = versionManifest(folder);
    const std::vector<ContentManifest::File> files = manifest ? manifest->files : std::vector<ContentManifest::File> {};
    (void)supportedPerformers(catalog, files);
    (void)unsupportedPerformers(catalog, files);
    (void)requiredFiles(catalog, files);
    for (const Performer& performer : completePerformers(catalog, files))
        (void)sceneFiles(performer, catalog, files);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TempDir empty;
    const test::TempDir version;
    test::writeFuzzFiles(test::splitFuzzFiles(test::fuzzText(data, size)), {{"", version.path()}});
    askOfVersion(version.path());
    try {
        const ContentCatalog catalog = loadContentCatalog(version / "catalog.json", true);
        askOfCatalog(catalog, version.path());
    } catch (const FileError&) {
    } catch (const JsonError&) {
    } catch (const ProductError&) {
    }
    // Back to the built-in roster, so that no input depends on the one before.
    PerformerDirectory::install(empty.path(), {});
    return 0;
}
