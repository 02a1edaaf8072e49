#pragma once
#include "content-store/content-library.h"
#include "store/shared-store.h"
#include "tests/support/temp-dir.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace pellowmar::test {

// A content library over a fresh temporary container, with helpers that lay out
// store files where the app would find them.
class ContentStoreFixture {
public:
    TempDir container;
    ContentLibrary library { SharedStore(container.path()) };

    // A file below the store folder, or below the store's older location.
    std::filesystem::path writeStore(const std::filesystem::path& relative, std::string_view bytes) const
    {
        return container.write(storeRelative() / relative, bytes);
    }
    std::filesystem::path writeLegacyStore(const std::filesystem::path& relative, std::string_view bytes) const
    {
        return container.write(std::filesystem::path(SharedStore::contentStoreName) / relative, bytes);
    }

    static std::string pointer(std::string_view version) { return R"({"version":")" + std::string(version) + R"("})"; }

    // An installed version: a folder with a catalog.
    std::filesystem::path installStoreVersion(std::string_view version) const
    {
        return writeStore(std::filesystem::path(version) / "catalog.json", R"({"scenes":[]})").parent_path();
    }

private:
    static std::filesystem::path storeRelative()
    {
        return std::filesystem::path(SharedStore::stateFolderPath) / SharedStore::contentStoreName;
    }
};

} // namespace pellowmar::test
