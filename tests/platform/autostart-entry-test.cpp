// The login item as an XDG autostart entry.
#include "platform/autostart-entry.h"

#include "base/file.h"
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
    EXPECT_NE(text.find("\nExec=\"/opt/pellowmar/bin/pellowmar\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=pellowmar\nName[ja]=ペロウマー\nExec="), std::string::npos);
    entry.setEnabled(true);
    EXPECT_TRUE(entry.isEnabled());
    entry.setEnabled(false);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(std::filesystem::exists(entry.path()));
}

TEST(AutostartEntry, programPathsAreQuotedAsTheFormatAsks)
{
    EXPECT_EQ(desktopEntryExecArgument("/a b/c"), "\"/a b/c\"");
    EXPECT_EQ(desktopEntryExecArgument("/x$y`z\"w"), R"("/x\\$y\\`z\\"w")");
    EXPECT_EQ(desktopEntryExecArgument("/p\\q"), R"("/p\\\\q")");
    EXPECT_EQ(desktopEntryExecArgument("/100%"), "\"/100%%\"");
    test::TempDir config;
    const AutostartEntry broken(config.path(), "app", "/a\nExec=/bin/other");
    EXPECT_THROW(broken.setEnabled(true), FileError);
    EXPECT_FALSE(broken.isEnabled());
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
