#pragma once
#include "updater/update-framework.h"

#include <filesystem>

namespace pellowmar {

class AppProcessControl;

// The update framework of this build, as configured when it was built: the feed,
// its key and the build number, with the install being the folder above the
// running program's bin/. `process` must outlive the framework.
UpdateFrameworkFactory portableUpdateFrameworkFactory(AppProcessControl& process);

// The install a program at `programPath` (".../bin/pellowmar") runs from.
std::filesystem::path portableInstallRoot(const std::filesystem::path& programPath);

} // namespace pellowmar
