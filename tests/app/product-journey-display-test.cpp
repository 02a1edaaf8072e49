// The whole product as a person lives it on an X11 desktop, through the app's
// own window and status menu: the first download, a performer picked, a 2x3
// layout chosen and filled, applied; the placement page, the widgets placed
// with the host's command line, found, and the performer playing over them;
// the widgets moved and followed; pause and resume from the status menu; the
// widgets located again from the status menu while the settings show; quit
// and start again on the same page, playing without a new publication.
// Screenshots of each step go to the test's folder in the build tree.
#include "app/app-menus.h"
#include "app/pellowmar-delegate.h"
#include "model/app-enums.h"
#include "model/model-records.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "tests/app/desktop-journey.h"
#include "text/copy.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>

#include <set>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;
using test::RunningApp;

constexpr int rows = 2;
constexpr int columns = 3;

class ProductJourney : public test::DesktopJourney {
protected:
    // Presses a control of the window, failing the test when it is not there.
    void press(const QString& objectName, std::chrono::milliseconds deadline = 10s)
    {
        ASSERT_TRUE(test::runUntil([&] { return app->item(objectName) != nullptr; }, deadline))
            << objectName.toStdString() << " is not on screen";
        ASSERT_TRUE(app->click(objectName)) << objectName.toStdString();
        test::runUntil([] { return false; }, 150ms);
    }

    // Opens the status item's menu as the tray shows it and chooses the row
    // of `action`.
    void chooseFromStatusMenu(MenuAction action)
    {
        // The item comes once the window has shown its first frame.
        ASSERT_TRUE(test::runUntil([&] { return app->delegate().statusItem() != nullptr; }, 5s));
        QSystemTrayIcon* item = app->delegate().statusItem();
        ASSERT_TRUE(test::runUntil([&] { return !item->geometry().isEmpty() && item->geometry().x() > 0; }, 10s))
            << "the tray never took the status item";
        const QPoint icon = item->geometry().center();
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(icon.x()),
            QString::number(icon.y()), QStringLiteral("click"), QStringLiteral("3")});
        ASSERT_TRUE(test::runUntil([&] { return item->contextMenu() && item->contextMenu()->isVisible(); }, 10s));
        QMenu* menu = item->contextMenu();
        const std::vector<MenuRow>& rows = app->delegate().statusRows();
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const MenuRow& r) { return r.action == action; });
        ASSERT_NE(row, rows.end());
        QAction* chosen = menu->actions().at(qsizetype(row - rows.begin()));
        const QPoint at = menu->mapToGlobal(menu->actionGeometry(chosen).center());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
            QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
    }
};

TEST_F(ProductJourney, FromTheFirstDownloadToAPerformerPlayingOverSixWidgets)
{
    // The first start downloads the content through the first-download
    // screen, then shows the home page.
    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("contentDownload")) || app->model(); }, 10s));
    if (!app->model())
        shot("01-first-download");
    ASSERT_TRUE(test::runUntil([&] { return app->model() != nullptr; }, 120s)) << "the first download did not end";
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("homePage")) != nullptr; }, 10s));
    PellowmarModel& model = *app->model();
    shot("02-home");

    // The performer picker: Mira, who plays any layout.
    press(QStringLiteral("performerButton"));
    press(QStringLiteral("card-mira"));
    shot("03-performer-picker");
    press(QStringLiteral("confirmPick"));
    ASSERT_TRUE(test::runUntil([&] { return model.draft().performer == "mira" && !model.dialog().isValid(); }, 10s));

    // The 2x3 layout: a preset card when the page offers one, else one of
    // the custom layouts.
    QString preset;
    for (int index = 0; index < 4; ++index) {
        const QString name = QStringLiteral("preset%1").arg(index);
        if (const QQuickItem* card = app->item(name);
            card && card->property("rows").toInt() == rows && card->property("columns").toInt() == columns)
            preset = name;
    }
    if (!preset.isEmpty()) {
        press(preset);
    } else {
        press(QStringLiteral("customButton"));
        press(QStringLiteral("layout%1x%2").arg(rows).arg(columns));
    }
    ASSERT_TRUE(test::runUntil([&] { return model.draft().rows == rows && model.draft().columns == columns; }, 10s));
    test::runUntil([&] { return !model.dialog().isValid(); }, 2s);
    shot("04-layout");

    // Every empty slot gets a scene from the scene picker.
    for (int slot = 0; slot < rows * columns; ++slot) {
        if (model.draft().cells.at(slot).isValid())
            continue;
        press(QStringLiteral("slot%1").arg(slot));
        ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("scenePicker")) != nullptr; }, 10s));
        QString free;
        std::set<QString> used;
        for (const QVariant& cell : model.draft().cells)
            if (cell.isValid())
                used.insert(QStringLiteral("scene%1").arg(cell.toLongLong()));
        for (const QVariant& scene : model.scenes(QStringLiteral("mira"))) {
            const QString name = QStringLiteral("scene%1").arg(scene.value<SceneRecord>().id);
            if (!used.contains(name) && app->item(name)) {
                free = name;
                break;
            }
        }
        ASSERT_FALSE(free.isEmpty()) << "no unused scene to choose for slot " << slot;
        press(free);
        ASSERT_TRUE(test::runUntil([&] { return model.draft().cells.at(slot).isValid(); }, 10s)) << "slot " << slot;
    }
    ASSERT_EQ(model.draft().emptyCount, 0);
    test::runUntil([&] { return !model.dialog().isValid(); }, 2s);
    shot("05-filled");

    // Applying asks for the widgets.
    press(QStringLiteral("applyButton"));
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 20s))
        << "page " << int(model.page());
    shot("06-placement");

    // The widgets are placed with the host's command line, at known places.
    ASSERT_TRUE(placeWidgets(rows, columns));
    press(QStringLiteral("placementDone"));
    if (!test::runUntil([&] { return model.located(); }, 90s)) {
        shot("07-not-located");
        const auto failure = model.failure().value<FlowFailureRecord>();
        FAIL() << "the widgets were not found; page " << int(model.page()) << ": " << failure.title.toStdString()
               << " / " << failure.text.toStdString() << " / " << failure.hint.toStdString();
    }
    ASSERT_TRUE(playsOver(gridArea(rows, columns), 30s)) << "the performer does not play over the widgets";
    shot("07-playing");
    const QVariant published = model.publication();

    // Every widget moves 120 points down (the window stands to their right);
    // the overlay follows.
    const auto listed = companions.host({QStringLiteral("list")});
    ASSERT_TRUE(listed);
    const int shift = 120;
    for (const QString& line : listed->split('\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch slot = QRegularExpression(QStringLiteral("PellowmarGallerySlot(\\d)")).match(line);
        if (!slot.hasMatch())
            continue;
        const int index = slot.captured(1).toInt() - 1;
        const int x = gridLeft + (index % columns) * (widgetSide + widgetGap);
        const int y = gridTop + shift + (index / columns) * (widgetSide + widgetGap);
        const QString id = line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0, QString::SectionSkipEmpty);
        ASSERT_TRUE(companions.host({QStringLiteral("move"), id, QStringLiteral("--at"),
            QStringLiteral("%1,%2").arg(x).arg(y)}));
    }
    QElapsedTimer followed;
    followed.start();
    // The app notices the move on its next look and settles on the new place.
    ASSERT_TRUE(test::runUntil([&] { return model.moving() || !model.located(); }, 10s));
    const bool settled = test::runUntil([&] { return model.located() && !model.moving(); }, 30s);
    if (!settled)
        shot("08-not-followed");
    ASSERT_TRUE(settled) << "located " << model.located() << ", moving " << model.moving() << ", needs relocation "
                         << model.needsRelocation() << ", page " << int(model.page()) << ", notice "
                         << model.notice().toStdString();
    std::printf("the overlay followed the moved widgets in %lld ms\n", followed.elapsed());
    ASSERT_TRUE(playsOver(gridArea(rows, columns, gridLeft, gridTop + shift), 30s));
    shot("08-followed");

    // Pause and resume from the status menu.
    ASSERT_TRUE(model.live());
    chooseFromStatusMenu(MenuAction::toggle);
    ASSERT_TRUE(test::runUntil([&] { return !model.live(); }, 10s));
    shot("09-paused");
    chooseFromStatusMenu(MenuAction::toggle);
    ASSERT_TRUE(test::runUntil([&] { return model.live(); }, 10s));
    ASSERT_TRUE(playsOver(gridArea(rows, columns, gridLeft, gridTop + shift), 30s));

    // Locating the widgets again from the status menu while the settings
    // show: the run comes back to the settings and says where the widgets are.
    press(QStringLiteral("settingsButton"));
    ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("settingsPage")) != nullptr; }, 10s));
    press(QStringLiteral("category_%1").arg(int(SettingsCategory::Desktop)));
    chooseFromStatusMenu(MenuAction::locate);
    ASSERT_TRUE(test::runUntil([&] { return model.busy(); }, 10s)) << "no locate run started";
    ASSERT_TRUE(test::runUntil([&] { return !model.busy(); }, 90s));
    EXPECT_TRUE(model.located()) << "page " << int(model.page());
    EXPECT_EQ(model.page(), AppPage::Settings);
    EXPECT_EQ(model.notice(), QString::fromStdString(Copy::text("位置已更新", model.state().language)));
    const QQuickItem* status = app->item(QStringLiteral("settingsStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->property("text").toString(), model.notice());
    shot("09-relocated-from-the-settings");
    model.openPage(AppPage::Desktop);
    ASSERT_TRUE(playsOver(gridArea(rows, columns, gridLeft, gridTop + shift), 30s));

    // Quit from the status menu; the next start shows the same arrangement
    // and plays again on the same publication.
    const DraftRecord draft = model.draft();
    chooseFromStatusMenu(MenuAction::quit);
    ASSERT_TRUE(test::runUntil([&] { return app->quitRequested(); }, 10s));
    app.reset();

    app = std::make_unique<RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(test::runUntil([&] { return app->model() != nullptr; }, 60s));
    PellowmarModel& again = *app->model();
    EXPECT_EQ(again.draft().performer, draft.performer);
    EXPECT_EQ(again.draft().cells, draft.cells);
    ASSERT_TRUE(test::runUntil([&] { return again.located(); }, 60s)) << "page " << int(again.page());
    EXPECT_EQ(again.page(), AppPage::Desktop);
    EXPECT_TRUE(playsOver(gridArea(rows, columns, gridLeft, gridTop + shift), 30s));
    EXPECT_EQ(again.publication().value<PublicationRecord>().revision,
        published.value<PublicationRecord>().revision) << "a new publication where nothing changed";
    shot("10-started-again");
}

} // namespace
} // namespace pellowmar
