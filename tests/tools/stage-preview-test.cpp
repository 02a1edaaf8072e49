// The stage preview tool without a display: its usage, and frames written as
// files from a small sprite folder.
#include "tests/support/temp-dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace pellowmar {
namespace {

class StagePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "stage-preview-test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            app = std::make_unique<QCoreApplication>(argc, argv);
        // As on a machine with no display at all.
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.path().string()));
    }

    std::pair<int, QString> run(const QStringList& arguments, QString* errors = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PELLOWMAR_STAGE_PREVIEW), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        if (errors)
            *errors = QString::fromLocal8Bit(process.readAllStandardError());
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput())};
    }

    std::unique_ptr<QCoreApplication> app;
    test::TempDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(StagePreview, HelpPrintsTheUsage)
{
    for (const char* help : {"--help", "-h", "help"}) {
        const auto [status, out] = run({help});
        EXPECT_EQ(status, 0) << help;
        EXPECT_TRUE(out.startsWith("usage: stage-preview")) << out.toStdString();
    }
    EXPECT_EQ(run({}).first, 2);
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

    QString errors;
    const QString out = QString::fromStdString((dir / "frames").string());
    const auto [status, printed] = run({QString::fromStdString((dir / "sprite").string()), "--frames", "3", "--out", out,
                                           "--grid", "1x2", "--scale", "0.5"},
        &errors);
    ASSERT_EQ(status, 0) << errors.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), (QStringList {"00000.png", "00001.png", "00002.png"}));
    const QImage first(QDir(out).filePath("00000.png"));
    EXPECT_FALSE(first.isNull());
}

} // namespace
} // namespace pellowmar
