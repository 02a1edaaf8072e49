// A widget's window on a real X11 desktop: under a window that changes its
// outline many times a second, as the stage does where no compositing manager
// runs, the X server gives back the widget's pixels by itself, and the host
// is not woken to paint them again (a plain window beside it, which keeps
// nothing, is woken at every change); and while its picture is being drawn,
// it shows what it showed before, then the newest picture asked for.
#include "platform/qt-window-sync.h"
#include "platform/x11-compositing-manager.h"
#include "tests/support/eventually.h"
#include "tests/widget-host/drawing-gate.h"
#include "widget-host/widget-window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QScreen>

#include <gtest/gtest.h>

namespace pellowmar {
namespace {

// Widgets of the colour the timeline names at the moment it is asked for,
// whatever the kind; with a gate, each drawing is held at it first.
class Colours final : public WidgetExtension {
public:
    explicit Colours(test::DrawingGate* gate = nullptr)
        : gate_(gate)
    {
    }
    QList<WidgetKindDescription> kinds() const override { return {}; }
    std::optional<QJsonObject> normalizedConfiguration(const QString&, const QJsonObject& values) const override
    {
        return values;
    }
    std::optional<WidgetEntry> placeholder(const QString&, const QJsonObject&, const WidgetContext&) const override
    {
        return WidgetEntry {};
    }
    std::optional<WidgetEntry> snapshot(const QString&, const QJsonObject&, const WidgetContext&) const override
    {
        return WidgetEntry {};
    }
    std::optional<WidgetTimeline> timeline(const QString&, const QJsonObject&, const WidgetContext&) const override
    {
        return WidgetTimeline {{WidgetEntry {0, colour, std::nullopt, true}}};
    }
    RenderedWidget render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const override
    {
        if (gate_)
            gate_->hold();
        QImage image((displaySize * devicePixelRatio).toSize(), QImage::Format_RGB32);
        image.fill(colours[entry.slot]);
        image.setDevicePixelRatio(devicePixelRatio);
        return {image, {}, {}, {}};
    }
    QByteArray renderKey(const WidgetEntry& entry) const override { return QByteArray::number(entry.slot); }

    static inline const QColor colours[] = {QColor(30, 120, 200), QColor(200, 40, 40), QColor(40, 160, 60)};
    int colour = 0;

private:
    test::DrawingGate* gate_;
};

// Counts the window system's requests to paint a window again: Qt turns the
// X server's exposure news for a window already shown into paint events.
class ExposureCount final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Expose || event->type() == QEvent::Paint;
        return false;
    }
};

bool processUntil(const std::function<bool()>& ready)
{
    return test::eventually([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return ready();
    });
}

void processFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The program's application, made once and kept to the end.
void application()
{
    static int argc = 1;
    static char name[] = "widget-window-display-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}

// The colour the X server shows in the middle of the window.
QColor shownColour(QWindow& window)
{
    syncQtWindowRequests();
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    return shown.isNull() ? QColor() : QColor(shown.pixel(shown.width() / 2, shown.height() / 2));
}

TEST(WidgetWindowDisplay, AWindowChangingItsOutlineOverTheWidgetDoesNotWakeTheHost)
{
    application();
    const Colours extension;
    WidgetWindow widget(extension, PlacedWidget {1, QStringLiteral("Solid"), HostFamily::small, {}, QPoint(300, 300)}, {});
    widget.show();
    // Its picture is drawn before the cover comes.
    ASSERT_TRUE(processUntil([&] { return !widget.isDrawingPicture(); }));
    QRasterWindow plain;
    plain.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    plain.setGeometry(QRect(QPoint(600, 300), widget.size()));
    plain.show();
    ASSERT_TRUE(processUntil([&] { return widget.isExposed() && plain.isExposed(); }));

    // Over both: a window whose outline covers the upper halves, then the
    // lower halves, in turn.
    const QRect widgetFrame(widget.position(), widget.size());
    const QRect plainFrame(plain.position(), plain.size());
    QRasterWindow cover;
    cover.setFlags(Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::WindowTransparentForInput);
    const QRect coverFrame = widgetFrame.united(plainFrame).adjusted(-20, -20, 20, 20);
    cover.setGeometry(coverFrame);
    const auto halves = [&](bool upper) {
        QRegion region;
        for (QRect frame : {widgetFrame, plainFrame}) {
            frame.translate(-coverFrame.topLeft());
            region += upper ? frame.adjusted(0, 0, 0, -frame.height() / 2) : frame.adjusted(0, frame.height() / 2, 0, 0);
        }
        return region;
    };
    cover.setMask(halves(true));
    cover.show();
    ASSERT_TRUE(processUntil([&] { return cover.isExposed(); }));
    // Whatever the window manager still does with the widget's window (it
    // frames and stacks it) is done.
    syncQtWindowRequests();
    processFor(300);

    ExposureCount widgetExposures;
    ExposureCount plainExposures;
    widget.installEventFilter(&widgetExposures);
    plain.installEventFilter(&plainExposures);
    // Where a compositing manager draws the desktop, no window is asked to
    // paint what a cover gives back; where none does, the plain window is
    // asked at each change, and the widget would be asked with it.
    const bool composited = x11CompositingManagerRuns();
    constexpr int changes = 40;
    for (int i = 0; i < changes; ++i) {
        const int before = plainExposures.count;
        cover.setMask(halves(i % 2 == 1));
        syncQtWindowRequests();
        if (composited)
            QCoreApplication::processEvents();
        else
            ASSERT_TRUE(processUntil([&] { return plainExposures.count > before; }))
                << "the plain window was not asked to paint after change " << i + 1;
    }
    syncQtWindowRequests();
    processFor(100);
    ASSERT_TRUE(coverFrame.contains(QRect(widget.position(), widget.size()))) << "the widget moved from under the cover";
    EXPECT_LE(widgetExposures.count, 1) << "the widget was asked to paint again after " << changes << " changes";
    widget.removeEventFilter(&widgetExposures);
    plain.removeEventFilter(&plainExposures);
}

TEST(WidgetWindowDisplay, AWidgetShowsItsPictureOnceDrawnAndThenTheNewestAskedFor)
{
    application();
    test::DrawingGate gate;
    Colours extension(&gate);
    // The drawings still held end before the extension does.
    const auto drawingsEnd = qScopeGuard([&] {
        gate.releaseAll();
        test::waitForDrawingsToEnd();
    });
    WidgetWindow widget(extension, PlacedWidget {1, QStringLiteral("Colour"), HostFamily::small, {}, QPoint(40, 300)}, {});
    widget.show();
    ASSERT_TRUE(processUntil([&] { return widget.isExposed(); }));
    const QColor blank(Qt::lightGray);
    ASSERT_TRUE(gate.waitForArrived(1));
    EXPECT_TRUE(processUntil([&] { return shownColour(widget) == blank; })) << "before its first picture";

    gate.release(0);
    EXPECT_TRUE(processUntil([&] { return shownColour(widget) == Colours::colours[0]; }));

    // Two new pictures asked while both are drawn; the older ends first and
    // is never shown, the newer is.
    extension.colour = 1;
    widget.reloadTimeline();
    ASSERT_TRUE(gate.waitForArrived(2));
    extension.colour = 2;
    widget.reloadTimeline();
    ASSERT_TRUE(gate.waitForArrived(3));
    gate.release(1);
    ASSERT_TRUE(processUntil([&] { return gate.finished() == 2; }));
    test::drainEvents();
    EXPECT_EQ(shownColour(widget), Colours::colours[0]) << "the older picture was shown";
    gate.release(2);
    EXPECT_TRUE(processUntil([&] { return shownColour(widget) == Colours::colours[2]; }));
    EXPECT_FALSE(widget.isDrawingPicture());
}

} // namespace
} // namespace pellowmar
