// The first placement with the mouse alone, as a new user meets it: from the
// placement page, the link opens the widget gallery (the host's, in a program
// of its own), its previews add the numbered widgets, and "Check placement"
// finds them and the performer plays; at scale 2 a 2x2 (where the window
// leaves no room beside it and is dragged aside by its toolbar) and a 3x3
// (under the window, played once the window is dragged off), at scale 1 a
// 3x3, there with no widget host running until the link starts one; then,
// playing, the window dragged over the widgets and the check asked for again,
// which says covered until the window is dragged off and the performer plays
// on; and then a start that restores the window over the widgets, under
// which the performer never plays, told as covered, and which plays once the
// window is dragged off. Every step is a pointer event through the X server.
// Screenshots of the path go to the test's folder in the build tree.
#include "app/setup-window.h"
#include "model/app-enums.h"
#include "model/flow-failure.h"
#include "model/model-records.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"
#include "platform/qsettings-defaults.h"
#include "store/property-list-value.h"
#include "text/copy.h"
#include "tests/app/desktop-journey.h"
#include "widget-host/extension-loader.h"
#include "widget-host/gallery-window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <iostream>
#include <optional>

namespace pellowmar {
namespace {

using namespace std::chrono_literals;

class PlacementJourney : public test::DesktopJourney {
protected:
    // Before the application object exists: the whole test desktop, the app
    // and the programs it starts, at `scale`.
    void startAt(double scale)
    {
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
        DesktopJourney::SetUp();
    }
    void SetUp() override { }
    void TearDown() override
    {
        gallery.reset();
        DesktopJourney::TearDown();
        qunsetenv("QT_SCALE_FACTOR");
    }

    double scale() const { return app->window()->devicePixelRatio(); }

    // Pointer events go to the screen's pixels.
    QStringList pixels(QPointF points) const
    {
        return {QString::number(std::lround(points.x() * scale())), QString::number(std::lround(points.y() * scale()))};
    }
    void clickAt(QPointF points)
    {
        xdotool(QStringList {QStringLiteral("mousemove")} + pixels(points) + QStringList {QStringLiteral("click"), "1"});
    }
    // Clicks the item of the window, first scrolling the page with the wheel
    // where the window is too low to show it.
    void clickItem(const QString& objectName)
    {
        QQuickItem* item = app->item(objectName);
        ASSERT_TRUE(item) << objectName.toStdString() << " is not on screen";
        const auto bottom = [&] { return item->mapToScene(QPointF(0, item->height())).y(); };
        for (int turns = 0; bottom() > app->window()->height() && turns < 20; ++turns) {
            xdotool(QStringList {QStringLiteral("mousemove")}
                + pixels(app->window()->mapToGlobal(QPointF(app->window()->width() / 2.0, app->window()->height() / 2.0)))
                + QStringList {QStringLiteral("click"), QStringLiteral("5")});
            test::runUntil([] { return false; }, 100ms);
        }
        ASSERT_LE(bottom(), app->window()->height()) << objectName.toStdString() << " stays below the window";
        clickAt(app->window()->mapToGlobal(item->mapToScene(QPointF(item->width() / 2, item->height() / 2))));
    }

    // At `scale`, the arrangement of `rows` by `columns` of Mira's scenes,
    // applied: the placement page shows, with nothing published yet. Skipped
    // without the demo content.
    void reachPlacementPage(double scale, int rows, int columns)
    {
        ASSERT_NO_FATAL_FAILURE(startAt(scale));
        if (IsSkipped())
            return;
        startApp();
        PellowmarModel& model = *app->model();
        model.openPerformerPicker();
        model.selectPerformer(QStringLiteral("mira"));
        model.confirmPickedPerformer();
        ASSERT_TRUE(test::runUntil([&] { return model.draft().performer == "mira"; }, 30s));
        model.selectLayout(rows, columns);
        ASSERT_TRUE(test::runUntil([&] { return model.draft().rows == rows && model.draft().columns == columns; }, 10s));
        for (int cell = 0; cell < rows * columns; ++cell) {
            if (model.draft().cells.at(cell).toLongLong() == 201 + cell)
                continue;
            ASSERT_TRUE(model.openScenePicker(cell));
            model.chooseScene(201 + cell);
            ASSERT_TRUE(test::runUntil([&] { return model.draft().cells.at(cell).toLongLong() == 201 + cell; }, 10s));
        }
        model.closeDialog();
        model.apply();
        ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 20s))
            << "page " << int(model.page());
        test::runUntil([] { return false; }, 300ms);
    }

    // The gallery window the host shows, in points: its inside, without the
    // window manager's frame.
    std::optional<QRect> galleryOnScreen() const
    {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--class"), QStringLiteral("^pellowmar-widget-host$")});
        search.waitForFinished(5000);
        for (const QString& id : QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            QProcess info;
            info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
            info.waitForFinished(5000);
            const QString text = QString::fromUtf8(info.readAllStandardOutput());
            const auto number = [&](const char* label) {
                const QRegularExpression line(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
                return line.match(text).captured(1).toInt();
            };
            const QRect inside(
                number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"));
            // The widgets are at most 344 points square; the gallery is wider.
            if (inside.width() / scale() > 400)
                return QRect(inside.topLeft() / scale(), inside.size() / scale());
        }
        return std::nullopt;
    }

    // The host's gallery drawn a second time in this process, never shown on
    // screen, at the same size, scale, fonts and scroll: where its controls are,
    // the real one has them.
    void openGallery()
    {
        ASSERT_NO_FATAL_FAILURE(clickItem(QStringLiteral("placementGallery")));
        ASSERT_TRUE(test::runUntil([&] { return (galleryArea = galleryOnScreen()).has_value(); }, 20s))
            << "no gallery window came";
        test::runUntil([] { return false; }, 500ms);
        galleryArea = galleryOnScreen();
        if (!extension)
            extension = std::make_unique<LoadedExtension>(loadWidgetExtension());
        gallery = std::make_unique<GalleryWindow>(*extension->extension, GalleryWindow::Add {});
        // The previews take their place only with a picture in them.
        for (QToolButton* button : gallery->findChildren<QToolButton*>()) {
            QPixmap preview(button->iconSize());
            preview.fill(Qt::white);
            button->setIcon(QIcon(preview));
        }
        gallery->setAttribute(Qt::WA_DontShowOnScreen);
        gallery->resize(galleryArea->size());
        gallery->show();
        QApplication::processEvents();
    }

    // Presses the small preview of widget `number` in the gallery, scrolling
    // its list with the wheel until the preview shows.
    void addSmallWidget(int number)
    {
        QToolButton* button = gallery->addButton(QStringLiteral("PellowmarGallerySlot%1").arg(number), HostFamily::small);
        ASSERT_TRUE(button);
        auto* list = gallery->findChild<QScrollArea*>();
        QWidget* viewport = list->viewport();
        const auto shown = [&] {
            const QRect inView(button->mapTo(viewport, QPoint(0, 0)), button->size());
            return viewport->rect().contains(inView);
        };
        for (int turns = 0; !shown() && turns < 40; ++turns) {
            const QPoint over = viewport->rect().center();
            xdotool(QStringList {QStringLiteral("mousemove")} + pixels(galleryArea->topLeft() + viewport->mapTo(gallery.get(), over))
                + QStringList {QStringLiteral("click"), QStringLiteral("5")});
            QWheelEvent wheel(over, viewport->mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        }
        ASSERT_TRUE(shown()) << "the preview of " << number << " never came into view";
        clickAt(galleryArea->topLeft() + button->mapTo(gallery.get(), button->rect().center()));
    }

    // The host's widgets as its command line lists them: slot number to frame.
    std::map<int, QRect> placedWidgets()
    {
        std::map<int, QRect> placed;
        const auto listed = companions.host({QStringLiteral("list")});
        if (!listed)
            return placed;
        static const QRegularExpression line(QStringLiteral("PellowmarGallerySlot(\\d)\\s+small\\s+(-?\\d+),(-?\\d+)"));
        for (const QString& row : listed->split('\n', Qt::SkipEmptyParts))
            if (const auto match = line.match(row); match.hasMatch())
                placed[match.captured(1).toInt()] = QRect(match.captured(2).toInt(), match.captured(3).toInt(), 164, 164);
        return placed;
    }

    // From the placement page, the gallery adds the widgets of slots 1 to
    // rows x columns with the pointer and is closed; `group` is their area.
    void addWithTheGallery(int rows, int columns, QRect& group)
    {
        shot("01-placement");
        ASSERT_NO_FATAL_FAILURE(openGallery());
        shot("02-gallery");
        // Beside the window where the screen has room for both.
        const QRect window = app->window()->geometry();
        const QRect screen = app->window()->screen()->availableGeometry();
        if (window.width() + galleryArea->width() + 3 * 24 <= screen.width()) {
            EXPECT_FALSE(galleryArea->intersects(window)) << "the gallery opened over the window";
        }

        const int count = rows * columns;
        for (int number = 1; number <= count; ++number) {
            ASSERT_NO_FATAL_FAILURE(addSmallWidget(number));
            ASSERT_TRUE(test::runUntil([&] { return placedWidgets().count(number) == 1; }, 10s))
                << "widget " << number << " was not added";
        }
        const std::map<int, QRect> placed = placedWidgets();
        ASSERT_EQ(placed.size(), std::size_t(count));
        const QPoint origin = placed.at(1).topLeft();
        for (const auto& [number, frame] : placed)
            EXPECT_EQ(frame.topLeft(), origin + QPoint((number - 1) % columns * 180, (number - 1) / columns * 180))
                << "widget " << number;
        group = gridArea(rows, columns, origin.x(), origin.y());
        shot("03-added");

        auto* done = gallery->findChild<QPushButton*>(QStringLiteral("galleryDone"));
        ASSERT_TRUE(done);
        clickAt(galleryArea->topLeft() + done->mapTo(gallery.get(), done->rect().center()));
        ASSERT_TRUE(test::runUntil([&] { return !galleryOnScreen(); }, 10s)) << "the gallery stayed open";
    }

    // "Check placement" with the window over the widgets: the process page
    // says they are covered (with or without a compositor, the one message of
    // a cover).
    void checkUnderTheWindow()
    {
        PellowmarModel& model = *app->model();
        ASSERT_NO_FATAL_FAILURE(clickItem(QStringLiteral("placementDone")));
        ASSERT_TRUE(test::runUntil([&] { return model.page() == AppPage::LocateError; }, 30s))
            << "page " << int(model.page());
        ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("processTitle")) != nullptr; }, 5s));
        EXPECT_EQ(app->item(QStringLiteral("processTitle"))->property("text").toString().toStdString(),
            Copy::text("小组件被遮挡，出演已暂停", model.state().language));
        shot("04-covered");
    }

    // Drags the window by `shift`, the way a person does: press on a free
    // part of its toolbar `gripX` from its left edge, move, release.
    void dragWindowBy(QPoint shift, double gripX)
    {
        const QRect before = app->window()->geometry();
        // The pointer stays on the screen: for a long way the toolbar is
        // taken nearer the side the window leaves by.
        const QRect screen = app->window()->screen()->geometry();
        const double toolbarX = std::clamp(gripX, screen.left() + 8.0 - shift.x() - before.left(),
            screen.right() - 8.0 - shift.x() - before.left());
        const QPointF grip = before.topLeft() + QPointF(toolbarX, 24);
        xdotool(QStringList {QStringLiteral("mousemove")} + pixels(grip));
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        xdotool(QStringList {QStringLiteral("mousemove")} + pixels(grip + QPointF(shift) / 2.0));
        xdotool(QStringList {QStringLiteral("mousemove")} + pixels(grip + QPointF(shift)));
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }

    // Drags the window off `area`, partly off the screen as windows may go,
    // by its toolbar `gripX` from its left edge; on the pages of the flow, the
    // toolbar is free right of its middle.
    void dragWindowOff(
        const QRect& area, const std::string& shotName = "05-window-aside", std::optional<double> gripX = std::nullopt)
    {
        const QRect before = app->window()->geometry();
        const bool areaAtLeft = area.center().x() < before.center().x();
        dragWindowBy(QPoint(areaAtLeft ? area.right() + 24 - before.left() : area.left() - 24 - before.right(), 0),
            gripX.value_or(before.width() / 2.0 + 80));
        ASSERT_TRUE(test::runUntil([&] { return !app->window()->geometry().intersects(area); }, 5s))
            << "the window stayed at " << app->window()->x() << "," << app->window()->y();
        shot(shotName);
    }

    // From the placement page to a playing grid, with the pointer only;
    // `group` is where the widgets stand.
    void placeWithThePointer(int rows, int columns, QRect& group)
    {
        ASSERT_NO_FATAL_FAILURE(addWithTheGallery(rows, columns, group));

        // Where the screen has no room for the group beside the window, the
        // group stands at the window's free side. A check finds it covered;
        // back on the placement page, the window is dragged aside.
        if (app->window()->geometry().intersects(group)) {
            ASSERT_NO_FATAL_FAILURE(checkUnderTheWindow());
            ASSERT_NO_FATAL_FAILURE(clickItem(QStringLiteral("processButton_showPlacementGuide")));
            ASSERT_TRUE(test::runUntil([&] { return app->item(QStringLiteral("placementPage")) != nullptr; }, 10s));
            test::runUntil([] { return false; }, 300ms);
            ASSERT_NO_FATAL_FAILURE(dragWindowOff(group));
        }

        ASSERT_NO_FATAL_FAILURE(clickItem(QStringLiteral("placementDone")));
        expectPlayingOver(group);
    }

    // The widgets are found and the performer plays over `group`.
    void expectPlayingOver(const QRect& group, const std::string& shotName = "06-playing")
    {
        PellowmarModel& model = *app->model();
        const bool located = test::runUntil([&] { return model.located(); }, 60s);
        if (!located)
            shot("06-not-found");
        ASSERT_TRUE(located) << "page " << int(model.page()) << ", status " << model.statusLine().toStdString();
        EXPECT_TRUE(playsOver(group, 20s)) << "the performer does not play over the widgets";
        shot(shotName);
    }

    std::optional<QRect> galleryArea;
    std::unique_ptr<LoadedExtension> extension;
    std::unique_ptr<GalleryWindow> gallery;
};

TEST_F(PlacementJourney, AtScaleTwoATwoByTwoWithThePointerAlone)
{
    ASSERT_NO_FATAL_FAILURE(reachPlacementPage(2, 2, 2));
    if (IsSkipped())
        return;
    ASSERT_EQ(scale(), 2.0);
    QRect group;
    placeWithThePointer(2, 2, group);
}

// At scale 2 a new 3x3 has no room beside the window and lands under it; the
// check finds it covered. The window dragged aside takes the page's retry
// button off the screen with it: the app checks again by itself once the
// widgets are uncovered, and the performer plays with no further click.
TEST_F(PlacementJourney, AtScaleTwoAThreeByThreeUnderTheWindowPlaysOnceUncovered)
{
    ASSERT_NO_FATAL_FAILURE(reachPlacementPage(2, 3, 3));
    if (IsSkipped())
        return;
    ASSERT_EQ(scale(), 2.0);
    QRect group;
    ASSERT_NO_FATAL_FAILURE(addWithTheGallery(3, 3, group));
    ASSERT_TRUE(app->window()->geometry().intersects(group)) << "the new widgets are not under the window";
    ASSERT_NO_FATAL_FAILURE(checkUnderTheWindow());
    ASSERT_NO_FATAL_FAILURE(dragWindowOff(group));
    expectPlayingOver(group);
    EXPECT_EQ(app->model()->page(), AppPage::Desktop);
}

TEST_F(PlacementJourney, AtScaleOneAThreeByThreeWithThePointerAlone)
{
    ASSERT_NO_FATAL_FAILURE(reachPlacementPage(1, 3, 3));
    if (IsSkipped())
        return;
    // No widget host runs any more: the gallery's link starts one with it.
    companions.widgetHost()->terminate();
    ASSERT_TRUE(companions.widgetHost()->waitForFinished(10000));
    QRect group;
    ASSERT_NO_FATAL_FAILURE(placeWithThePointer(3, 3, group));

    // Playing, the window dragged over the widgets and "Check again"
    // pressed: the page says they are covered, and goes on saying only that
    // while the window stays, well past a look of following at its idle
    // pace. Dragged off again, the performer plays on with no further click.
    PellowmarModel& model = *app->model();
    const QRect placed = app->window()->geometry();
    // The main page's toolbar is free between the brand and the controls.
    ASSERT_NO_FATAL_FAILURE(dragWindowBy(group.topLeft() + QPoint(60, 60) - placed.topLeft(), 340));
    ASSERT_TRUE(test::runUntil([&] { return app->window()->geometry().intersects(group); }, 5s))
        << "the window stayed at " << app->window()->x() << "," << app->window()->y();
    ASSERT_NO_FATAL_FAILURE(clickItem(QStringLiteral("applyButton")));
    ASSERT_TRUE(test::runUntil([&] { return model.page() == AppPage::LocateError; }, 30s)) << "page " << int(model.page());
    const QString covered = QString::fromStdString(Copy::text("小组件被遮挡，出演已暂停", model.state().language));
    const auto title = [&] {
        QQuickItem* item = app->item(QStringLiteral("processTitle"));
        return item ? item->property("text").toString() : QString();
    };
    ASSERT_TRUE(test::runUntil([&] { return title() == covered; }, 5s)) << title().toStdString();
    shot("07-checked-under-the-window");
    QString saidOtherwise;
    test::runUntil(
        [&] {
            if (saidOtherwise.isEmpty() && (title() != covered || model.page() != AppPage::LocateError))
                saidOtherwise = title() + QStringLiteral(" on page ") + QString::number(int(model.page()));
            return false;
        },
        7s);
    EXPECT_EQ(saidOtherwise.toStdString(), "");
    EXPECT_FALSE(model.located());
    ASSERT_NO_FATAL_FAILURE(dragWindowOff(group, "08-window-aside-again"));
    ASSERT_NO_FATAL_FAILURE(expectPlayingOver(group, "09-playing-again"));
    EXPECT_EQ(model.page(), AppPage::Desktop);

    // The next start restores the window over the widgets. Its own check ends
    // before the window shows, and the stage it placed pauses before the
    // window's first frame, never playing under it; or, on a busy machine,
    // the window shows first and the check finds the widgets covered. Either
    // way the page says that they are covered, and nothing else while the
    // window stays; dragged off them, the performer plays with no further
    // click.
    ASSERT_TRUE(app->quit(10s));
    app.reset();
    QSettingsDefaults().set(SetupWindow::frameKey, PropertyListValue(std::string("100 100 760 640")));
    bool playedUnderTheWindow = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (app && app->window() && app->window()->isExposed() && app->model() && app->model()->located()
            && !app->model()->occluded())
            playedUnderTheWindow = true;
    });
    watch.start(2);
    app = std::make_unique<test::RunningApp>();
    ASSERT_TRUE(app->launch(30s));
    ASSERT_TRUE(test::runUntil([&] { return app->model() && app->window()->isExposed(); }, 30s));
    PellowmarModel& restarted = *app->model();
    const QString paused = QString::fromStdString(Copy::text("pellowmar · 已暂停", restarted.state().language));
    const auto statusOnPage = [&] {
        QQuickItem* item = app->item(QStringLiteral("statusText"));
        return item && item->isVisible() ? item->property("text").toString() : QString();
    };
    const auto toldCovered = [&] {
        return !restarted.busy() && statusOnPage() == covered && restarted.statusTitle() == paused;
    };
    ASSERT_TRUE(test::runUntil(toldCovered, 30s))
        << "the page says \"" << statusOnPage().toStdString() << "\", located " << restarted.located() << ", busy "
        << restarted.busy() << ", page " << int(restarted.page());
    const bool pausedByTheWindow = restarted.located() && restarted.occluded();
    const bool foundCovered
        = !restarted.located() && restarted.state().failure && restarted.state().failure->coveredTiles();
    EXPECT_TRUE(pausedByTheWindow || foundCovered);
    std::cout << "the start's check ended " << (pausedByTheWindow ? "before" : "after") << " the window showed\n";
    shot("10-restarted-under-the-window");
    saidOtherwise.clear();
    test::runUntil(
        [&] {
            if (saidOtherwise.isEmpty() && !toldCovered())
                saidOtherwise = statusOnPage() + QStringLiteral(", ") + restarted.statusTitle();
            return false;
        },
        3s);
    EXPECT_EQ(saidOtherwise.toStdString(), "");
    watch.stop();
    EXPECT_FALSE(playedUnderTheWindow) << "the performer played under the app's own window";
    // The main page's toolbar is free between the brand and the controls.
    ASSERT_NO_FATAL_FAILURE(dragWindowOff(group, "11-window-aside-after-the-start", 340));
    ASSERT_NO_FATAL_FAILURE(expectPlayingOver(group, "12-playing-after-the-start"));
    EXPECT_EQ(restarted.page(), AppPage::Desktop);
}

} // namespace
} // namespace pellowmar
