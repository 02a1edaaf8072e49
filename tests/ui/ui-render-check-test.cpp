// The render program's own check: it fails when Qt reports a binding loop in
// a view it draws, whether it checks the texts or writes pictures, in any
// language and at any scale, and names the state and the QML line. The same
// small view without the loop passes, so the failure is the loop's.
#include "tests/support/case-name.h"
#include "tests/support/child-processes.h"
#include "tests/support/temp-dir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace pellowmar {
namespace {

using Outcome = test::ChildProcesses::Outcome;

struct RenderRun {
    const char* mode; // "check-fit" or "pictures"
    const char* language;
    const char* scale;
};

void PrintTo(const RenderRun& run, std::ostream* out)
{
    *out << run.mode << " " << run.language << " scale " << run.scale;
}

class RenderCheck : public testing::TestWithParam<RenderRun> {
protected:
    Outcome draw(const char* view)
    {
        const RenderRun& run = GetParam();
        renderer.environment.insert("QT_QPA_PLATFORM", "offscreen");
        renderer.environment.insert("QML_DISABLE_DISK_CACHE", "1");
        renderer.environment.insert("QT_SCALE_FACTOR", run.scale);
        QStringList arguments {
            "--view", QStringLiteral(PELLOWMAR_RENDER_CHECK_VIEWS "/") + view, "--language", run.language};
        if (run.mode == std::string_view("check-fit"))
            arguments << "--check-fit";
        else
            arguments << "--out" << QString::fromStdString(pictures.path().string());
        return renderer.run(arguments);
    }

    test::TempDir pictures;
    test::ChildProcesses renderer {QStringLiteral(PELLOWMAR_UI_RENDER)};
};

TEST_P(RenderCheck, FailsOnABindingLoopAndPassesWithoutOne)
{
    const Outcome looping = draw("binding-loop.qml");
    EXPECT_EQ(looping.status, 1) << looping.out.toStdString() << looping.err.toStdString();
    const QString state = QStringLiteral("view [%1]: binding loop: ").arg(QLatin1String(GetParam().language));
    EXPECT_TRUE(looping.out.contains(state + "file://")) << looping.out.toStdString();
    EXPECT_TRUE(looping.out.contains("binding-loop.qml:9:9")) << looping.out.toStdString();
    EXPECT_TRUE(looping.out.contains("1 binding loops")) << looping.out.toStdString();

    const Outcome steady = draw("steady.qml");
    EXPECT_EQ(steady.status, 0) << steady.out.toStdString() << steady.err.toStdString();
    EXPECT_TRUE(steady.out.contains("0 binding loops")) << steady.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, RenderCheck,
    testing::Values(
        RenderRun {"check-fit", "ja", "1"}, RenderRun {"check-fit", "en", "2"}, RenderRun {"pictures", "zh-Hans", "2"}),
    test::NamedByContent());

} // namespace
} // namespace pellowmar
