#pragma once
#include "store/shared-store.h"
#include "tests/support/temp-dir.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace pellowmar::test {

// A store over a fresh temporary container.
class StoreFixture {
public:
    TempDir container;
    SharedStore store { container.path() };

    std::filesystem::path writeState(std::string_view name, std::string_view bytes) const
    {
        return container.write(std::filesystem::path(SharedStore::stateFolderPath) / name, bytes);
    }
    std::filesystem::path writeRoot(std::string_view name, std::string_view bytes) const
    {
        return container.write(name, bytes);
    }
};

} // namespace pellowmar::test
