#include "platform/autostart-entry.h"

#include "base/file.h"
#include "platform/desktop-entry-file.h"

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

// The program as the Exec key's argument, by the rule of every entry the
// programs write; no value for a path that an entry, which is UTF-8 text,
// cannot name.
std::optional<std::string> execArgument(const std::filesystem::path& program)
{
    const QString text = QString::fromStdString(program.string());
    const QString argument = desktopEntryArgument(text);
    if (argument.isEmpty() || text.toStdString() != program.string())
        return std::nullopt;
    return argument.toStdString();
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

std::string AutostartEntry::contents() const
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
        + nameKeys_ + "Exec=" + execArgument(program_).value_or(std::string())
        + "\n"
          "Terminal=false\n"
          "X-GNOME-Autostart-enabled=true\n";
}

void AutostartEntry::setEnabled(bool enabled) const
{
    if (enabled) {
        // A path no entry can name (a line break would end the Exec key and
        // start another one) is no login item.
        if (!execArgument(program_))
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
