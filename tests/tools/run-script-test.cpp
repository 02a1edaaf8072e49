// The pieces of scripts/run.sh that run without a desktop: its refusal outside
// an X11 session, before anything is installed or built, and the demo content
// it makes once and reuses while the program that made it is unchanged
// (scripts/demo-content.sh, here with a stand-in for the generator).
#include "base/file.h"
#include "tests/support/case-name.h"
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace pellowmar {
namespace {

namespace fs = std::filesystem;

const QString scripts = QStringLiteral(PELLOWMAR_SOURCE_DIR "/scripts/");

void writeProgram(const test::TempDir& dir, const fs::path& name, std::string_view text)
{
    fs::permissions(dir.write(name, text), fs::perms::owner_all);
}

QString str(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

struct Session {
    const char* name;
    const char* display;
    const char* sessionType;
    const char* waylandDisplay;
    const char* reason; // in the refusal
};

void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

class RunScriptOutsideX11 : public ::testing::TestWithParam<Session> { };

TEST_P(RunScriptOutsideX11, saysWhatIsNeededBeforeInstallingOrBuilding)
{
    const Session& session = GetParam();
    test::TempDir dir;
    // Were the refusal missed, these stand-ins would stop the script at once
    // rather than let it build a whole checkout.
    for (const char* tool : {"cmake", "dpkg-query", "apt-get", "sudo"})
        writeProgram(dir, fs::path("bin") / tool, "#!/bin/sh\necho ran >>\"$(dirname \"$0\")/../ran\"\nexit 97\n");
    test::ChildProcesses run(QStringLiteral("bash"));
    QProcessEnvironment& environment = run.environment;
    environment.insert("PATH", str(dir / "bin") + ":" + environment.value("PATH"));
    environment.insert("PELLOWMAR_BUILD_DIR", str(dir / "build"));
    for (const auto& [name, value] : {std::pair {"DISPLAY", session.display},
             {"XDG_SESSION_TYPE", session.sessionType}, {"WAYLAND_DISPLAY", session.waylandDisplay}}) {
        if (value)
            environment.insert(name, value);
        else
            environment.remove(name);
    }

    const auto outcome = run.run({scripts + "run.sh"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.startsWith("Pellowmar needs an X11 desktop session.")) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains(session.reason)) << outcome.err.toStdString();
    EXPECT_TRUE(outcome.err.contains("scripts/test.sh")) << outcome.err.toStdString();
    EXPECT_FALSE(fs::exists(dir / "ran"));
    EXPECT_FALSE(fs::exists(dir / "build"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, RunScriptOutsideX11,
    ::testing::Values(Session {"no display", nullptr, nullptr, nullptr, "DISPLAY is not set"},
        Session {"empty display", "", "x11", nullptr, "DISPLAY is not set"},
        Session {"wayland session type", ":0", "wayland", nullptr, "Wayland session"},
        Session {"wayland display", ":0", "", "wayland-0", "Wayland session"}),
    test::NamedByContent());

// A stand-in for tools/demo-content with its command line: "generate" refuses a
// folder that holds something, as the real one does. Every call is counted in
// "calls" beside it; `failing` makes "generate" fail after writing a file.
std::string generator(std::string_view mark, bool failing = false)
{
    return std::string("#!/bin/bash\n# ") + std::string(mark) + "\n" + R"sh(set -e
echo "$1" >>"$(dirname "$0")/calls"
case $1 in
  generate)
    if [ -n "$(ls -A "$2" 2>/dev/null)" ]; then exit 1; fi
    mkdir -p "$2"; echo files >"$2/catalog.json")sh"
        + (failing ? "\n    exit 1" : "") + R"sh(;;
  publish)
    mkdir -p "$3/v1"; cp "$2/catalog.json" "$3/v1/manifest.json";;
esac
)sh";
}

class DemoContentScript : public ::testing::Test {
protected:
    test::ChildProcesses::Outcome make()
    {
        return script.run({scripts + "demo-content.sh", str(dir / "bin/demo-content"), str(dir / "demo")});
    }
    std::string calls() const { return readFileIfExists(dir / "bin/calls").value_or(""); }

    test::TempDir dir;
    test::ChildProcesses script {QStringLiteral("bash")};
    const QString site = str(dir / "demo/site") + "\n";
};

TEST_F(DemoContentScript, isMadeOnceAndReusedWhileFresh)
{
    writeProgram(dir, "bin/demo-content", generator("one"));
    const auto first = make();
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, site);
    EXPECT_TRUE(fs::exists(dir / "demo/site/v1/manifest.json"));
    const auto second = make();
    ASSERT_EQ(second.status, 0) << second.err.toStdString();
    EXPECT_EQ(second.out, site);
    EXPECT_EQ(calls(), "generate\npublish\n");
}

TEST_F(DemoContentScript, isMadeAgainWhenTheGeneratorChanged)
{
    writeProgram(dir, "bin/demo-content", generator("one"));
    ASSERT_EQ(make().status, 0);
    writeProgram(dir, "bin/demo-content", generator("two"));
    const auto again = make();
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, site);
    EXPECT_EQ(calls(), "generate\npublish\ngenerate\npublish\n");
}

TEST_F(DemoContentScript, anUnfinishedRunIsMadeAgainFromNothing)
{
    writeProgram(dir, "bin/demo-content", generator("one", true));
    EXPECT_NE(make().status, 0);
    EXPECT_FALSE(fs::exists(dir / "demo/made-by"));
    // The half-written version folder would make the generator refuse.
    writeProgram(dir, "bin/demo-content", generator("one"));
    const auto again = make();
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, site);
    EXPECT_EQ(calls(), "generate\ngenerate\npublish\n");
}

TEST_F(DemoContentScript, refusesAMissingProgram)
{
    const auto outcome = make();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(outcome.err.startsWith("usage:")) << outcome.err.toStdString();
    EXPECT_FALSE(fs::exists(dir / "demo"));
}

} // namespace
} // namespace pellowmar
