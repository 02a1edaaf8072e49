#include "platform/qsettings-defaults.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <QSettings>

#include <filesystem>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

class QSettingsDefaultsTest : public ::testing::Test {
public:
    test::TempDir config;

    QSettingsDefaultsTest()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config.path().string()));
    }
};

TEST_F(QSettingsDefaultsTest, ValuesSurviveAFreshReader)
{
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
    suite.remove("missing");

    EXPECT_EQ(app.keys(), std::vector<std::string> { "language" });
    EXPECT_EQ(suite.keys(), (std::vector<std::string> { "language", "sound" }));
    EXPECT_EQ(app.persistentDomain("dev.example.suite"),
        (PropertyListDictionary { { "language", "zh-Hans" }, { "sound", PropertyListArray { "on" } } }));
    EXPECT_FALSE(app.persistentDomain("dev.example.nothing"));

    suite.remove("sound");
    EXPECT_EQ(suite.keys(), std::vector<std::string> { "language" });

    app.removePersistentDomain("dev.example.suite");
    EXPECT_FALSE(app.persistentDomain("dev.example.suite"));
    EXPECT_FALSE(suite.object("language"));
    EXPECT_FALSE(fs::exists(config / "dev.example.suite.conf"));
    EXPECT_EQ(app.string("language"), "en");
}

} // namespace
} // namespace pellowmar
