#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pellowmar {

// The file the portable installer writes into the folder it installs to, and
// what it holds: the app's identity on one line. An update replaces the whole
// folder, so it may only ever replace a folder that carries this marker.
inline constexpr std::string_view installMarkerName = ".pellowmar-install";
inline constexpr std::string_view installMarkerIdentity = "dev.pellowmar.app";

// Why `root` must not be replaced by an update, or nothing when it is an
// install of ours: an absolute folder that carries the installer's marker and
// is neither `home`, nor a folder that holds `home`, nor a system folder ("/",
// a folder right under it, or anything below /usr, /etc and the other
// folders of the system). Both paths are compared with symbolic links resolved.
// The reason is for the log.
std::optional<std::string> installRootRefusal(const std::filesystem::path& root, const std::filesystem::path& home);

// Marks `folder` as an install of ours, as the installer does.
void writeInstallMarker(const std::filesystem::path& folder);

} // namespace pellowmar
