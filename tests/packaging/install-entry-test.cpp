// The portable installer's desktop entry for home folders of every kind. Where
// it installs, the entry is the one the app writes for the installed program,
// byte for byte (so the app finds it right and leaves it), its Exec key read
// by the format's own rules names that program, and the desktop's library
// starts it from the entry. A home folder no entry can name is refused with
// nothing changed.
#include "app/desktop-entry.h"
#include "base/file.h"
#include "tests/support/case-name.h"
#include "tests/support/eventually.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <QString>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `command` in `folder` with nothing but `variables` for its environment,
// byte strings as they are (a home folder's path need not be UTF-8); what it
// prints goes to `output`. Answers its exit status, -1 when it did not end by
// itself.
int run(const std::vector<std::string>& command, const std::vector<std::string>& variables, const fs::path& folder,
    const fs::path& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    std::vector<char*> environment;
    for (const std::string& variable : variables)
        environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    pid_t child = 0;
    const int started
        = posix_spawnp(&child, command.front().c_str(), &actions, nullptr, arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The arguments of an Exec key's value as a launcher reads them: the value's
// own escapes first, then the arguments, a quoted one with its backslash
// escapes, "%%" for "%" and a field code as an argument of its own. Nothing
// for a value the format does not allow.
std::optional<std::vector<std::string>> execArguments(std::string_view value)
{
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i]) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view escapedInQuotes = "\"`$\\";
    constexpr std::string_view fieldCodes = "fFuUick";
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const bool quoted = text[i] == '"';
        if (quoted)
            ++i;
        std::string argument;
        for (;; ++i) {
            if (i == text.size()) {
                if (quoted)
                    return std::nullopt;
                break;
            }
            const char c = text[i];
            if (quoted ? c == '"' : c == ' ')
                break;
            if (c == '%') {
                const char next = i + 1 < text.size() ? text[i + 1] : '\0';
                const bool alone = i + 2 >= text.size() || text[i + 2] == ' ';
                if (next == '%') {
                    argument += '%';
                } else if (!quoted && argument.empty() && fieldCodes.find(next) != std::string_view::npos && alone) {
                    argument = {'%', next};
                } else {
                    return std::nullopt;
                }
                ++i;
                continue;
            }
            if (quoted && c == '\\') {
                if (++i == text.size() || escapedInQuotes.find(text[i]) == std::string_view::npos)
                    return std::nullopt;
            } else if (!quoted && reserved.find(c) != std::string_view::npos) {
                return std::nullopt;
            }
            argument += text[i];
        }
        // A closing quote ends the argument.
        if (quoted && ++i < text.size() && text[i] != ' ')
            return std::nullopt;
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

TEST(ExecArguments, ReadsTheFormatsQuotingAndNothingElse)
{
    using Arguments = std::vector<std::string>;
    EXPECT_EQ(execArguments("/a/b %u"), (Arguments {"/a/b", "%u"}));
    EXPECT_EQ(execArguments(R"("/a b/c\\\\d\\"e\\$f\\`g" %u)"), (Arguments {"/a b/c\\d\"e$f`g", "%u"}));
    EXPECT_EQ(execArguments(R"("/50%%"\s%U)"), (Arguments {"/50%", "%U"}));
    for (const char* refused : {"/a&b %u", "/a b\\", "\"/a", "\"/a\"b", "/a%b", "\"/a\\b\"", "\"/%u\"", "/a\\x"})
        EXPECT_EQ(execArguments(refused), std::nullopt) << refused;
}

// A home folder's name, under a folder of the test's own where the installer
// runs; `dataHome`, when given, is XDG_DATA_HOME as it is set, relative to that
// folder, and `relative` sets HOME relative to it too.
struct Home {
    std::string label;
    std::string name;
    std::optional<std::string> dataHome = std::nullopt;
    bool relative = false;
};

void PrintTo(const Home& home, std::ostream* out) { *out << home.label; }

class InstallScriptEntry : public testing::TestWithParam<Home> {
protected:
    void SetUp() override
    {
        // An archive of the installer, the packaged entry and a program that
        // notes how it was started.
        const fs::path source = PELLOWMAR_SOURCE_DIR;
        archive.write("install-portable.sh", readFile(source / "packaging/install-portable.sh"));
        archive.write(
            "share/applications/dev.pellowmar.app.desktop", readFile(source / "packaging/dev.pellowmar.app.desktop"));
        const fs::path program = archive.write("bin/pellowmar",
            "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" "
            ">\"$HOME/launched.part\" && mv \"$HOME/launched.part\" "
            "\"$HOME/launched\"\n");
        fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
        archive.write("share/pellowmar/archive-files.txt",
            "bin/pellowmar\ninstall-portable.sh\nshare/applications/"
            "dev.pellowmar.app.desktop\n"
            "share/pellowmar/archive-files.txt\n");

        home = folder / GetParam().name;
        fs::create_directories(home);
        folder.write(home / "notes.txt", "mine\n");
    }

    std::vector<std::string> environment() const
    {
        std::vector<std::string> variables {
            "HOME=" + (GetParam().relative ? GetParam().name : home.string()), "PATH=/usr/bin:/bin"};
        if (GetParam().dataHome)
            variables.push_back("XDG_DATA_HOME=" + *GetParam().dataHome);
        return variables;
    }

    // Runs the archive's installer; its output is in `output`.
    int install()
    {
        const int status = run(
            {"sh", (archive / "install-portable.sh").string()}, environment(), folder.path(), folder / "install.out");
        output = readFile(folder / "install.out");
        return status;
    }

    fs::path entryPath() const
    {
        const fs::path data = GetParam().dataHome ? folder / *GetParam().dataHome : home / ".local/share";
        return data / "applications/dev.pellowmar.app.desktop";
    }

    // Everything under the test's folder but the installer's output: each
    // entry's path, kind and size.
    std::vector<std::string> snapshot() const
    {
        std::vector<std::string> entries;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder.path())) {
            if (entry.path() == folder / "install.out")
                continue;
            entries.push_back(
                entry.path().string() + (entry.is_directory() ? " folder" : " " + std::to_string(entry.file_size())));
        }
        std::ranges::sort(entries);
        return entries;
    }

    test::TempDir archive;
    test::TempDir folder;
    fs::path home;
    std::string output;
};

using InstallScriptWritesTheAppsEntry = InstallScriptEntry;

TEST_P(InstallScriptWritesTheAppsEntry, AndTheDesktopStartsTheInstalledProgram)
{
    ASSERT_EQ(install(), 0) << output;
    const std::string program = (home / ".local/opt/pellowmar/bin/pellowmar").string();
    EXPECT_NE(
        output.find("pellowmar installed in " + (home / ".local/opt/pellowmar").string() + "\n"), std::string::npos)
        << output;

    const std::string entry = readFile(entryPath());
    EXPECT_EQ(entry, desktopEntryText(QString::fromStdString(program)).toStdString());
    const std::size_t exec = entry.find("\nExec=");
    ASSERT_NE(exec, std::string::npos) << entry;
    const std::size_t end = entry.find('\n', exec + 1);
    EXPECT_EQ(execArguments(std::string_view(entry).substr(exec + 6, end - exec - 6)),
        (std::vector<std::string> {program, "%u"}))
        << entry.substr(exec + 1, end - exec - 1);
    // No entry half written is left beside it.
    for (const fs::directory_entry& file : fs::directory_iterator(entryPath().parent_path()))
        EXPECT_EQ(file.path(), entryPath());

    // The desktop's library reads the entry and starts the program it names.
    ASSERT_EQ(run({"gio", "launch", entryPath().string()}, environment(), folder.path(), folder / "gio.out"), 0)
        << readFile(folder / "gio.out");
    ASSERT_TRUE(test::eventually([&] { return fs::exists(home / "launched"); }, 30s)) << "the program did not start";
    EXPECT_EQ(readFile(home / "launched"), program + "\n");
}

INSTANTIATE_TEST_SUITE_P(Homes, InstallScriptWritesTheAppsEntry,
    testing::Values(Home {"plain", "alice"}, Home {"a space", "Alice Liddell"}, Home {"an ampersand", "Tom & Jerry"},
        Home {"a bar", "left|right"}, Home {"backslashes", "C:\\new\\\\tab"}, Home {"quotes", "\"Doc\" O'Brien"},
        Home {"dollar and backticks", "$HOME `id`"}, Home {"other reserved characters", "<a>~;*?#(b)"},
        Home {"not ASCII", "Zoë ユーザー"}, Home {"a data folder named like an option", "bob", "-data home"}),
    test::NamedByContent());

using InstallScriptRefuses = InstallScriptEntry;

TEST_P(InstallScriptRefuses, AHomeNoEntryCanNameWithNothingChanged)
{
    const std::vector<std::string> before = snapshot();
    EXPECT_EQ(install(), 1) << output;
    EXPECT_NE(output.find("nothing has been changed"), std::string::npos) << output;
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Homes, InstallScriptRefuses,
    testing::Values(Home {"a percent sign", "50%off"}, Home {"a line break", "two\nlines"}, Home {"a tab", "a\tb"},
        Home {"an escape", "a\033[0m"}, Home {"not UTF 8", "caf\xe9"},
        Home {"a relative home", "home", std::nullopt, true}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
