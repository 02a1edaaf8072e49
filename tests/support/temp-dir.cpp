/*
 * Makes a uniquely named folder under the system's temporary folder with mkdtemp, removes its
 * whole tree on destruction, and writes files below it on request.
 */
#include "tests/support/temp-dir.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace pellowmar::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "pellowmar-test-XXXXXX").string();
    // mkdtemp fills in the X's of the pattern in place, so the edited buffer becomes the folder's
    // path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing; a removal that fails is left as it
    // is.
    fs::remove_all(path_, ignored);
}

fs::path TempDir::write(const fs::path& relative, std::string_view bytes) const
{
    const fs::path target = path_ / relative;
    fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + target.string());
    return target;
}

} // namespace pellowmar::test
