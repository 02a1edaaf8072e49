#pragma once
#include "platform/portable-install-contents.h"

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
// install of ours: an absolute folder that carries the installer's marker,
// holds nothing but what its archive put there (portable-install-contents.h)
// and is neither a system folder ("/", a folder right under it, or anything below
// /usr, /etc and the other folders of the system) nor one of the user's own
// folders (`home`, ~/.local, ~/.local/share, ~/.config, ~/.cache and the
// other base folders, also where XDG_DATA_HOME, XDG_CONFIG_HOME,
// XDG_STATE_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR put them) nor a folder
// that holds one of them; a marker does not change that. An install inside
// such a folder is fine. Paths are compared with symbolic links resolved.
std::optional<InstallRefusal> installRootRefusal(const std::filesystem::path& root, const std::filesystem::path& home);

// The folder an update exchanges for `root`: the same folder with every
// symbolic link on its way resolved, so that the exchange replaces the
// install itself and never a link to it.
std::filesystem::path resolvedInstallRoot(const std::filesystem::path& root);

// Marks `folder` as an install of ours, as the installer does.
void writeInstallMarker(const std::filesystem::path& folder);

} // namespace pellowmar
