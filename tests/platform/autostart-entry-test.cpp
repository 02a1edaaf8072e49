// The login item as an XDG autostart entry.
#include "platform/autostart-entry.h"

#include "base/file.h"
#include "platform/desktop-entry-file.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

TEST(AutostartEntry, appearsAndDisappearsAndLaunchesTheProgram)
{
    test::TempDir config;
    const AutostartEntry entry(config / "autostart", "dev.pellowmar.app", "/opt/pellowmar/bin/pellowmar",
        "Name=pellowmar\nName[ja]=ペロウマー\n");
    EXPECT_FALSE(entry.isEnabled());
    entry.setEnabled(false); // nothing to remove is fine
    entry.setEnabled(true);
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(entry.path(), config / "autostart" / "dev.pellowmar.app.desktop");
    const std::string text = readFile(entry.path());
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=/opt/pellowmar/bin/pellowmar\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=pellowmar\nName[ja]=ペロウマー\nExec="), std::string::npos);
    entry.setEnabled(true);
    EXPECT_TRUE(entry.isEnabled());
    entry.setEnabled(false);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entry.path()));
}

// One rule for the Exec argument of every entry the programs write: the
// login item's, the app's and the widget host's.
TEST(AutostartEntry, programPathsAreWrittenAsTheFormatAsks)
{
    const std::pair<const char*, const char*> cases[] {
        {"/opt/pellowmar/bin/pellowmar", "/opt/pellowmar/bin/pellowmar"},
        {"/a b/c", "\"/a b/c\""},
        {"/x$y`z\"w", R"("/x\\$y\\`z\\"w")"},
        {"/p\\q", R"("/p\\\\q")"},
        {"/100%", "/100%%"},
        {"/100% & more", "\"/100%% & more\""},
        {"/ホーム/pellowmar", "/ホーム/pellowmar"},
    };
    for (const auto& [program, argument] : cases) {
        SCOPED_TRACE(program);
        EXPECT_EQ(desktopEntryArgument(QString::fromUtf8(program)).toStdString(), argument);
        test::TempDir config;
        const AutostartEntry entry(config.path(), "app", program);
        entry.setEnabled(true);
        EXPECT_NE(readFile(entry.path()).find(std::string("\nExec=") + argument + "\n"), std::string::npos);
    }
}

// A path no entry can name is no login item: a line break would end the Exec
// key and start another, and an entry is UTF-8 text.
TEST(AutostartEntry, aProgramNoEntryCanNameIsRefused)
{
    for (const char* program : {"/a\nExec=/bin/other", "/a\rb", "/a\tb", "/a\x1b[0m", "/caf\xe9/pellowmar"}) {
        SCOPED_TRACE(program);
        test::TempDir config;
        const AutostartEntry broken(config.path(), "app", program);
        EXPECT_THROW(broken.setEnabled(true), FileError);
        EXPECT_FALSE(broken.isEnabled());
    }
}

TEST(AutostartEntry, aFolderThatCannotBeMadeIsTheLoginItemsError)
{
    // A file where the folder belongs stops even the superuser.
    test::TempDir config;
    config.write("autostart", "not a folder");
    const AutostartEntry entry(config / "autostart", "dev.pellowmar.app", "/bin/true");
    EXPECT_THROW(entry.setEnabled(true), FileError);
    EXPECT_FALSE(entry.isEnabled());
}

TEST(AutostartEntry, theUserFolderFollowsTheConfigurationHome)
{
    {
        test::ScopedEnv config("XDG_CONFIG_HOME", "/home/u/.cfg");
        EXPECT_EQ(AutostartEntry::userFolder(), std::filesystem::path("/home/u/.cfg/autostart"));
    }
    test::ScopedEnv relative("XDG_CONFIG_HOME", "cfg");
    test::ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(AutostartEntry::userFolder(), std::filesystem::path("/home/u/.config/autostart"));
}

TEST(AutostartEntry, theFolderIsShownAsAPersonTypesIt)
{
    test::ScopedEnv home("HOME", "/home/u");
    {
        test::ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
        EXPECT_EQ(AutostartEntry::userFolderText(), "~/.config/autostart");
    }
    {
        test::ScopedEnv config("XDG_CONFIG_HOME", "/home/u/.local/etc");
        EXPECT_EQ(AutostartEntry::userFolderText(), "~/.local/etc/autostart");
    }
    {
        // A sibling whose name starts like the home folder is not below it.
        test::ScopedEnv config("XDG_CONFIG_HOME", "/home/u2/cfg");
        EXPECT_EQ(AutostartEntry::userFolderText(), "/home/u2/cfg/autostart");
    }
    test::ScopedEnv config("XDG_CONFIG_HOME", "/etc/xdg-user");
    EXPECT_EQ(AutostartEntry::userFolderText(), "/etc/xdg-user/autostart");
}

} // namespace
} // namespace pellowmar
