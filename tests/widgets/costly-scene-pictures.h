#pragma once
// Published content whose scene pictures are costly within their budget: each
// a 16-bit RGBA PNG of 4096 x 4096 pixels, the scene picture budget, of
// transparent black, 138 KB on disk. Decoding one takes a core seconds and
// builds 128 MiB of pixels before they are scaled down.
#include "tests/content/picture-fixtures.h"
#include "tests/widgets/published-content.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace pellowmar::test {

inline std::filesystem::path writeCostlyPublishedContent(
    const SharedStore& store, const PublishedDesktop& publication, std::string_view version)
{
    const std::filesystem::path folder = writePublishedContent(store, publication, version);
    static const std::string costly = zeroPng(4096, 4096, std::size_t(4096) * (1 + 4096 * 8), 16, 6);
    for (const auto& picture : std::filesystem::directory_iterator(folder / "Design"))
        writeFileAtomically(picture.path(), costly);
    return folder;
}

} // namespace pellowmar::test
