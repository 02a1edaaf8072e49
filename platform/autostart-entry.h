#pragma once
// The app's login item on the Linux desktop: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/<app id>.desktop, that starts the app's program
// when the user logs in. The entry being there is the login item being on.
#include <filesystem>
#include <optional>
#include <string>

namespace pellowmar {

class AutostartEntry {
public:
    // The entry of `appID` in `autostartFolder`, starting `program`;
    // `nameKeys` are the entry's Name (and Comment) lines, translations
    // included, each ending in a line break.
    AutostartEntry(std::filesystem::path autostartFolder, std::string appID, std::filesystem::path program,
        std::string nameKeys = "Name=pellowmar\n");

    // The user's autostart folder: $XDG_CONFIG_HOME/autostart, or
    // ~/.config/autostart while XDG_CONFIG_HOME is unset or not absolute. No
    // value without an absolute HOME either.
    static std::optional<std::filesystem::path> userFolder();
    // The user's autostart folder as a person types it: below the home folder
    // with "~" ("~/.config/autostart"), elsewhere in full.
    static std::string userFolderText();

    const std::filesystem::path& path() const { return path_; }

    // A regular file at the entry's path.
    bool isEnabled() const;
    // Writes the entry (creating the folder) or removes it, each at once and
    // whole. Throws FileError when the folder or the entry cannot be written
    // or removed; turning off an entry that is not there succeeds.
    void setEnabled(bool enabled) const;

    // The entry's text.
    std::string contents() const;

private:
    std::filesystem::path path_;
    std::string appID_;
    std::filesystem::path program_;
    std::string nameKeys_;
};

} // namespace pellowmar
