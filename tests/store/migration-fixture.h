#pragma once
#include "content-store/content-library.h"
#include "store/migration-content-access.h"
#include "store/shared-store.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace pellowmar::test {

// Everything below a folder: relative path -> file bytes, "<folder>", or
// "-> target" for a symbolic link. Comparing two of these shows that an
// operation changed nothing.
inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::map<std::string, std::string> treeOf(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    if (!fs::exists(fs::symlink_status(folder)))
        return tree;
    for (auto walk = fs::recursive_directory_iterator(folder); walk != fs::recursive_directory_iterator(); ++walk) {
        const std::string relative = fs::relative(walk->path(), folder).generic_string();
        if (walk->is_symlink())
            tree[relative] = "-> " + fs::read_symlink(walk->path()).string();
        else if (walk->is_directory())
            tree[relative] = "<folder>";
        else
            tree[relative] = readBytes(walk->path());
    }
    return tree;
}

// A store over a fresh container (under "store") next to a folder for the
// earlier product's container ("legacy"), with the real content library
// behind the migrations' content access.
class MigrationFixture : public ::testing::Test {
public:
    TempDir temp;
    std::filesystem::path root = temp / "store";
    std::filesystem::path legacy = temp / "legacy";
    SharedStore store { root };
    ContentLibrary library { store };
    MigrationContentAccess content {
        [this] { library.prepareContentDirectory(); },
        [this] { return library.readPointer(ContentLibrary::currentPointerName); },
        [this](std::string_view version) { return library.installedVersion(version); },
    };

    MigrationFixture()
    {
        std::filesystem::create_directories(root);
        std::filesystem::create_directories(legacy);
    }

    std::filesystem::path state(const std::string& name) const { return store.stateFolder() / name; }
    std::filesystem::path writeLegacy(const std::string& name, std::string_view bytes) const
    {
        return temp.write(std::filesystem::path("legacy") / name, bytes);
    }
    std::filesystem::path writeStore(const std::filesystem::path& relative, std::string_view bytes) const
    {
        return temp.write(std::filesystem::path("store") / relative, bytes);
    }
};

} // namespace pellowmar::test
