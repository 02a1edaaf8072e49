// The stage preview tool without a display: its usage, and frames written as
// files from a small sprite folder.
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Each test runs the stage preview program, whose path is fixed at build time, as a child process.
// The environment has no display of any kind, so the program can only succeed by writing frames to
// files.
class StagePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As on a machine with no display at all.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        // The runtime folder Qt reads is pointed at the test's own temporary directory rather than
        // inherited from whoever runs the tests.
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path().string()));
    }

    test::TempDir dir;
    test::ChildProcesses programs {QStringLiteral(PELLOWMAR_STAGE_PREVIEW)};
    // This is a reference into `programs`, so edits made in SetUp apply to every later run. It
    // must stay declared after `programs`, because members are initialised in declaration order.
    QProcessEnvironment& environment = programs.environment;
};

TEST_F(StagePreview, HelpPrintsTheUsage)
{
    // Each of the three spellings must exit with 0 and print the usage on standard output. Running
    // with no arguments at all is a different case and exits with 2.
    for (const char* help : {"--help", "-h", "help"}) {
        const auto outcome = programs.run({help});
        EXPECT_EQ(outcome.status, 0) << help;
        EXPECT_TRUE(outcome.out.startsWith("usage: stage-preview")) << outcome.out.toStdString();
    }
    EXPECT_EQ(programs.run({}).status, 2);
}

TEST_F(StagePreview, FramesAreWrittenWithoutADisplay)
{
    // One clip of two 16-point frames; without a performance the performer rests.
    QImage sheet(32, 16, QImage::Format_ARGB32);
    sheet.fill(Qt::transparent);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString((dir / "sprite").string())));
    ASSERT_TRUE(sheet.save(QString::fromStdString((dir / "sprite" / "sheet.png").string())));
    dir.write("sprite/manifest.json", R"({"sprite_sheet_alpha": "sheet.png",
        "frame_layout": {"sheetWidth": 32, "sheetHeight": 16,
            "rows": {"idle": [{"x": 0, "y": 0, "w": 16, "h": 16}, {"x": 16, "y": 0, "w": 16, "h": 16}]}},
        "animation": {"rows": {"idle": {"frames": 2, "fps": 4, "loop": true}}}})");
    dir.write("sprite/registration.json",
        R"({"rows": {"idle": [{"anchor": [0.5, 1], "displayScale": 1}, {"anchor": [0.5, 1], "displayScale": 1}]},
            "landingOffset": 0})");

    const QString out = QString::fromStdString((dir / "frames").string());
    // Three frames are asked of a two-frame clip. The output folder must then hold exactly three
    // files, named by zero-padded index from 00000 to 00002.
    const auto outcome = programs.run(
        {QString::fromStdString((dir / "sprite").string()), "--frames", "3", "--out", out, "--grid", "1x2", "--scale", "0.5"});
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList {"00000.png", "00001.png", "00002.png"}));
    const QImage first(QDir(out).filePath("00000.png"));
    EXPECT_FALSE(first.isNull());
}

} // namespace
} // namespace pellowmar
