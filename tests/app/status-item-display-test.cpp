// The status item in the tray of the test's X session (trayer): it appears,
// and the play toggle of its menu, picked with the pointer as a person does,
// pauses the performance. The app runs on the demo content served on this
// machine (see demo-delegate.h), with a published desktop.
#include "app/pellowmar-delegate.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "model/user-settings.h"
#include "tests/app/demo-delegate.h"
#include "tests/support/async-test.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>

namespace pellowmar {
namespace {

void clickAt(const QPoint& at, int button)
{
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
        QString::number(at.y()), QStringLiteral("click"), QString::number(button)});
}

TEST(StatusItemDisplay, AppearsInTheTrayAndItsPlayTogglePausesThePerformance)
{
    static int argc = 1;
    static char name[] = "status-item-display-test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    test::DemoHome home;
    if (test::demoContent().empty())
        GTEST_SKIP() << "no demo content configured (PELLOWMAR_DEMO_CONTENT is not set)";
    ASSERT_TRUE(home.ready()) << home.problem;
    ASSERT_TRUE(test::runUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, std::chrono::seconds(10)))
        << "no tray: run under scripts/x-session.sh";

    test::DemoDelegate running(home);
    settings::live.write(*running.defaults, true);
    running.launch(false, true);
    PellowmarModel* model = running.delegate->model();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(model->state().publication.has_value());
    ASSERT_TRUE(model->state().live);

    // The item comes once the window has shown its first frame.
    ASSERT_TRUE(test::runUntil([&] { return running.delegate->statusItem() != nullptr; }, std::chrono::seconds(5)));
    QSystemTrayIcon* item = running.delegate->statusItem();
    // The tray took the item once it sits in the tray (at the top right of the
    // session's screen), not at the origin where an icon waits to be embedded.
    ASSERT_TRUE(test::runUntil([&] { return !item->geometry().isEmpty() && item->geometry().x() > 0; },
        std::chrono::seconds(10)))
        << "the tray never took the status item";

    // The menu opens on the item, as the tray's host shows it.
    clickAt(item->geometry().center(), 3);
    // The menu is made anew on the model's changes until it opens; an open
    // one stays.
    ASSERT_TRUE(test::runUntil([&] { return item->contextMenu() && item->contextMenu()->isVisible(); },
        std::chrono::seconds(10)));
    QMenu* menu = item->contextMenu();
    const std::vector<MenuRow>& rows = running.delegate->statusRows();
    const auto toggle = std::find_if(rows.begin(), rows.end(), [](const MenuRow& row) { return row.action == MenuAction::toggle; });
    ASSERT_NE(toggle, rows.end());
    EXPECT_EQ(toggle->title, Copy::text("暂停演出", model->state().language));
    EXPECT_TRUE(toggle->enabled);
    QAction* action = menu->actions().at(static_cast<qsizetype>(toggle - rows.begin()));
    ASSERT_EQ(action->text().toStdString(), *toggle->title);
    clickAt(menu->mapToGlobal(menu->actionGeometry(action).center()), 1);

    EXPECT_TRUE(test::runUntil([&] { return !model->state().live; }, std::chrono::seconds(10)));
    EXPECT_FALSE(settings::live.read(*running.defaults));
    // The menu is made again with the toggle that resumes.
    EXPECT_TRUE(test::runUntil([&] {
        const auto& now = running.delegate->statusRows();
        return std::any_of(now.begin(), now.end(), [&](const MenuRow& row) {
            return row.action == MenuAction::toggle && row.title == Copy::text("继续演出", model->state().language);
        });
    }, std::chrono::seconds(5)));
    (void)application;
}

} // namespace
} // namespace pellowmar
