// The old process of a language restart: the app, run in this program's own
// process (as a journey runs it) so that it can press the settings' controls
// as a person would. It starts, waits until the performer plays over the
// placed widgets, opens the settings, picks the language whose own name is
// given, confirms the restart and ends once the app lets it go. The restart
// starts the real program, which takes over from this process; the status is
// that of the app's end, so a teardown that corrupts memory shows in it.
//
// restarting-app PROGRAM ENDONYM
#include "app/pellowmar-delegate.h"
#include "app/process-end.h"
#include "app/setup-window.h"
#include "model/app-enums.h"
#include "model/pellowmar-model.h"
#include "tests/app/running-app.h"

#include <QQuickWindow>
#include <QTest>

#include <cstdio>

using namespace pellowmar;
using namespace std::chrono_literals;

namespace {

int fail(const char* step, const test::RunningApp& app)
{
    std::fprintf(stderr, "restarting app: %s\n", step);
    for (const std::string& alert : app.alerts())
        std::fprintf(stderr, "alert: %s\n", alert.c_str());
    return 3;
}

// Presses the visible text `text` of the window (a menu's row).
bool clickText(const test::RunningApp& app, const QString& text)
{
    for (const auto& [shown, item] : app.visibleTexts()) {
        if (shown != text)
            continue;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(app.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }
    return false;
}

// Waits until the item of this name shows, then presses it.
bool press(test::RunningApp& app, const QString& name)
{
    return test::runUntil([&] { return app.item(name) != nullptr; }, 20s) && app.click(name);
}

int restart(const QString& program, const QString& endonym)
{
    test::RunningApp app(program);
    if (!app.launch(60s) || !test::runUntil([&] { return app.model() || app.quitRequested(); }, 120s) || !app.model())
        return fail("the app did not start", app);
    if (!test::runUntil([&] { return app.model()->located() && app.model()->live(); }, 90s))
        return fail("the performer does not play over the widgets", app);
    std::printf("playing\n");
    std::fflush(stdout);

    // Brought to the front as a start of the program does while it runs.
    app.delegate().receive({QStringLiteral("show")});
    if (!test::runUntil([&] { return app.window()->isExposed(); }, 10s))
        return fail("the window does not show", app);
    if (!press(app, QStringLiteral("settingsButton"))
        || !press(app, QStringLiteral("category_%1").arg(int(SettingsCategory::General)))
        || !press(app, QStringLiteral("languageMenu")))
        return fail("the language menu did not open", app);
    if (!test::runUntil([&] { return clickText(app, endonym); }, 10s))
        return fail("the language is not in the menu", app);
    if (!press(app, QStringLiteral("alertConfirm")))
        return fail("the restart was not asked for", app);
    if (!test::runUntil([&] { return app.quitRequested(); }, 60s))
        return fail("the app did not quit for the restart", app);
    std::printf("restarted\n");
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: restarting-app PROGRAM ENDONYM\n");
        return 2;
    }
    test::widgetApplication();
    const int status = restart(QString::fromLocal8Bit(argv[1]), QString::fromUtf8(argv[2]));
    // It ends as the app does (app/process-end.h).
    return finishProcess(status);
}
