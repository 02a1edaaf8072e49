/*
 * Tests QSettingsDefaults, a per-domain preferences store whose domain "x" lives in the file
 * x.conf under XDG_CONFIG_HOME. Every test gets a fresh temporary folder as that home, so files
 * from one test never reach another. The cases cover a round trip of property-list values through
 * a fresh reader, keeping domains apart and removing them, and preference files or their lock that
 * are FIFOs or folders.
 */
#include "platform/qsettings-defaults.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/scoped-env.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

class QSettingsDefaultsTest : public ::testing::Test {
public:
    test::TempDir config;
    // Declared after config so the folder exists before its path is exported; members are
    // destroyed in reverse, so the variable is restored before the folder goes.
    test::ScopedEnv configHome {"XDG_CONFIG_HOME", config.path().string()};
};

TEST_F(QSettingsDefaultsTest, ValuesSurviveAFreshReader)
{
    // The values are picked to be easy to misread: text that looks like a number must come back as
    // text, and text beginning with QSettings' own "@Variant(" prefix must not be decoded; bytes
    // include zero, 0xFF and a newline; the date has a fractional second; dictionaries nest lists.
    const std::vector<std::pair<std::string, PropertyListValue>> cases {
        { "text", "hello" },
        { "chinese text", "小组件外观" },
        { "text that looks like a number", "12" },
        { "text starting with at", "@Variant(nothing)" },
        { "data", Bytes { 0, 1, 0xFF, '\n' } },
        { "list of texts", PropertyListArray { "zh-Hans", "en" } },
        { "dictionary",
            PropertyListDictionary { { "count", 3 }, { "flag", true }, { "ratio", 0.25 },
                { "when", Date::fromReferenceSeconds(800000000.125) },
                { "inner", PropertyListDictionary { { "list", PropertyListArray { 1, "two" } } } } } },
    };
    {
        // The writer lives in its own scope, so it is gone before the file is checked and a
        // separate instance reads it back.
        QSettingsDefaults writer("dev.example.writer");
        for (const auto& [key, value] : cases)
            writer.set(key, value);
    }
    ASSERT_TRUE(fs::exists(config / "dev.example.writer.conf"));
    const QSettingsDefaults reader("dev.example.writer");
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reader.object(key), value);
    }
    EXPECT_EQ(reader.string("text"), "hello");
    // string gives nothing for a value that is stored as bytes, just as object gives nothing for a
    // key never set.
    EXPECT_FALSE(reader.string("data"));
    EXPECT_FALSE(reader.object("missing"));
}

TEST_F(QSettingsDefaultsTest, DomainsAreSeparateAndRemovable)
{
    QSettingsDefaults app("dev.example.app");
    QSettingsDefaults suite("dev.example.suite");
    app.set("language", "en");
    suite.set("language", "zh-Hans");
    suite.set("sound", PropertyListArray { "on" });
    // Removing a key that is not there passes without error and adds nothing, as the next check
    // shows.
    suite.remove("missing");

    EXPECT_EQ(app.keys(), std::vector<std::string> { "language" });
    EXPECT_EQ(suite.keys(), (std::vector<std::string> { "language", "sound" }));
    // Any instance can read another domain's stored values by name; an unknown domain gives
    // nothing rather than an empty dictionary.
    EXPECT_EQ(app.persistentDomain("dev.example.suite"),
        (PropertyListDictionary { { "language", "zh-Hans" }, { "sound", PropertyListArray { "on" } } }));
    EXPECT_FALSE(app.persistentDomain("dev.example.nothing"));

    suite.remove("sound");
    EXPECT_EQ(suite.keys(), std::vector<std::string> { "language" });

    // Removing the domain through another instance also clears what suite holds in memory and
    // deletes its file, while app's own key stays.
    app.removePersistentDomain("dev.example.suite");
    EXPECT_FALSE(app.persistentDomain("dev.example.suite"));
    EXPECT_FALSE(suite.object("language"));
    EXPECT_FALSE(fs::exists(config / "dev.example.suite.conf"));
    EXPECT_EQ(app.string("language"), "en");
}

// A FIFO, a folder or a device where the preferences file belongs: read as a
// file that does not parse (no values), without waiting on it; changes last
// for this run and what is there is left alone.
TEST_F(QSettingsDefaultsTest, AFileThatIsNotARegularFileReadsAsEmptyWithoutWaiting)
{
    const test::FifoTrap fifo(config / "dev.example.fifo.conf");
    fs::create_directories(config / "dev.example.folder.conf");
    QSettingsDefaults app("dev.example.app");
    for (const char* domain : {"dev.example.fifo", "dev.example.folder"}) {
        SCOPED_TRACE(domain);
        QSettingsDefaults unusable(domain);
        EXPECT_FALSE(unusable.object("language"));
        EXPECT_FALSE(app.persistentDomain(domain));
        // Changes to an unusable domain are kept in memory for the run, so they read back even
        // though nothing is written.
        unusable.set("language", "en");
        EXPECT_EQ(unusable.string("language"), "en");
        EXPECT_EQ(unusable.keys(), std::vector<std::string> {"language"});
        EXPECT_EQ(unusable.persistentDomain(domain), (PropertyListDictionary {{"language", "en"}}));
        unusable.removePersistentDomain(domain);
        EXPECT_FALSE(unusable.object("language"));
        // Clearing through app too leaves no values behind for the next domain in the loop; the
        // FIFO and the folder themselves must still be there afterwards.
        app.removePersistentDomain(domain);
    }
    EXPECT_TRUE(fs::is_fifo(fifo.path()));
    EXPECT_TRUE(fs::is_directory(config / "dev.example.folder.conf"));
    EXPECT_FALSE(fifo.heldAReader());
}

// The file, or the lock QSettings writes it under, becomes a FIFO while the
// app runs: what was read stays, and the next change neither waits nor
// replaces it.
TEST_F(QSettingsDefaultsTest, AFileReplacedByAFifoKeepsWhatWasRead)
{
    // The same steps run twice: once with the settings file itself replaced, once with the lock
    // file QSettings writes it under.
    for (const char* replaced : {"dev.example.app.conf", "dev.example.app.conf.lock"}) {
        SCOPED_TRACE(replaced);
        QSettingsDefaults app("dev.example.app");
        app.set("language", "en");
        // The path is removed first so the FIFO can be made where the file was.
        fs::remove(config / replaced);
        const test::FifoTrap fifo(config / replaced);
        app.set("sound", "off");
        EXPECT_EQ(app.string("language"), "en");
        EXPECT_EQ(app.string("sound"), "off");
        EXPECT_EQ(app.keys(), (std::vector<std::string> {"language", "sound"}));
        EXPECT_FALSE(fifo.heldAReader());
        // Removing the FIFO means the next round begins with neither path taken.
        fs::remove(fifo.path());
    }
}

} // namespace
} // namespace pellowmar
