#include "platform/autostart-entry.h"

#include "base/file.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace pellowmar {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute())
        return std::nullopt;
    return path;
}

} // namespace

AutostartEntry::AutostartEntry(
    std::filesystem::path autostartFolder, std::string appID, std::filesystem::path program, std::string nameKeys)
    : path_(autostartFolder / (appID + ".desktop"))
    , appID_(std::move(appID))
    , program_(std::move(program))
    , nameKeys_(std::move(nameKeys))
{
}

std::optional<std::filesystem::path> AutostartEntry::userFolder()
{
    if (auto config = absoluteVariable("XDG_CONFIG_HOME"))
        return *config / "autostart";
    if (auto home = absoluteVariable("HOME"))
        return *home / ".config" / "autostart";
    return std::nullopt;
}

std::string AutostartEntry::userFolderText()
{
    const auto folder = userFolder();
    if (!folder)
        return "~/.config/autostart";
    if (const auto home = absoluteVariable("HOME")) {
        const std::filesystem::path relative = folder->lexically_relative(*home);
        if (!relative.empty() && *relative.begin() != "..")
            return (std::filesystem::path("~") / relative).string();
    }
    return folder->string();
}

bool AutostartEntry::isEnabled() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(path_, error);
}

std::string desktopEntryExecArgument(const std::filesystem::path& program)
{
    // Inside a quoted argument a backslash escapes '"', '`', '$' and '\';
    // the value as a whole then doubles every backslash, and '%' starts a
    // field code unless doubled.
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string AutostartEntry::contents() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
        + nameKeys_ + "Exec=" + desktopEntryExecArgument(program_)
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::setEnabled(bool enabled) const
{
    if (enabled) {
        // A line break would end the Exec key and start another one.
        if (program_.string().find_first_of("\r\n") != std::string::npos)
            throw FileError("write", path_, EINVAL);
        writeFileAtomically(path_, contents());
        return;
    }
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error && error.value() != ENOENT)
        throw FileError("remove", path_, error.value());
}

} // namespace pellowmar
