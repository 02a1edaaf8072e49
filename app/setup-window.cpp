#include "app/setup-window.h"

#include "app/window-placement.h"
#include "base/start-phases.h"
#include "store/defaults.h"
#include "ui/logic/window-geometry.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace pellowmar {

namespace {

QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// The window's part of the canvas, with a thin bar at its right edge that
// shows where that part lies while the canvas is taller than the window.
constexpr const char* viewportSource = R"(import QtQuick
Item {
    id: viewport
    property real canvasHeight: height
    property real scroll: 0
    clip: true
    Rectangle {
        objectName: "scrollIndicator"
        z: 1
        visible: viewport.canvasHeight > viewport.height + 0.5
        x: viewport.width - width - 2
        y: viewport.scroll * viewport.height / viewport.canvasHeight
        width: 4
        height: viewport.height * viewport.height / viewport.canvasHeight
        radius: 2
        color: "#3f3f3f"
        opacity: 0.35
    }
}
)";

// The imports of the views that are plug-ins of their own.
constexpr const char* viewPluginImports = R"(import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import QtQuick.Window
QtObject {}
)";

// Points one step of a mouse wheel scrolls.
constexpr double wheelStep = 48;

} // namespace

SetupWindow::SetupWindow(std::shared_ptr<Defaults> defaults)
    : defaults_(std::move(defaults))
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("pellowmar"));
    setColor(QColor(0xFD, 0xFD, 0xF9));
    setResizeMode(QQuickView::SizeRootObjectToView);
    connect(this, &QWindow::widthChanged, this, &SetupWindow::layoutCanvas);
    connect(this, &QWindow::heightChanged, this, &SetupWindow::layoutCanvas);
    connect(this, &QQuickWindow::activeFocusItemChanged, this, &SetupWindow::revealFocusedItem);
    restoreFrame();
}

SetupWindow::~SetupWindow() = default;

QSizeF SetupWindow::canvasSize() const
{
    return {std::max<double>(width(), contentWidth), std::max<double>(height(), contentHeight)};
}

void SetupWindow::preloadView(const QString& type)
{
    // A plug-in's module is set up on the GUI thread: the loader thread waits
    // for it there, and the GUI thread is busy launching until it shows the
    // view. The plug-ins of the views' imports are therefore loaded here, at
    // once (an import left out of this list only loads later, more slowly).
    QQmlComponent plugins(engine());
    plugins.setData(viewPluginImports, QUrl(QStringLiteral("qrc:/app/view-plugins.qml")));
    // The file of the view in the app's view module, where its qmldir puts it.
    preloaded_ = std::make_unique<QQmlComponent>(engine(),
        QUrl(QStringLiteral("qrc:/Pellowmar/App/views/%1.qml").arg(type)), QQmlComponent::Asynchronous);
    connect(preloaded_.get(), &QQmlComponent::statusChanged, this, [this](QQmlComponent::Status status) {
        if (status == QQmlComponent::Error && preloaded_)
            qWarning("main window: %s", qPrintable(preloaded_->errorString()));
    });
}

void SetupWindow::showEmptyRoot()
{
    setSource({});
}

QObject* SetupWindow::showView(const QString& type, const QVariantMap& properties)
{
    // The earlier content and its component go first: a view made over the
    // window's root would otherwise sit beside it.
    showEmptyRoot();
    auto* component = new QQmlComponent(engine(), this);
    component->setData(QStringLiteral("import Pellowmar.App\n%1 {}\n").arg(type).toUtf8(),
        QUrl(QStringLiteral("qrc:/app/%1-host.qml").arg(type)));
    preloaded_.reset();
    markStartPhase("view types loaded");
    QObject* root = component->isReady() ? component->beginCreate(engine()->rootContext()) : nullptr;
    markStartPhase("view objects made");
    QQmlComponent frame(engine());
    frame.setData(viewportSource, QUrl(QStringLiteral("qrc:/app/viewport.qml")));
    auto* viewport = root ? qobject_cast<QQuickItem*>(frame.create(engine()->rootContext())) : nullptr;
    if (!root || !viewport) {
        qWarning("main window: %s%s", qPrintable(component->errorString()), qPrintable(frame.errorString()));
        delete root;
        delete component;
        return nullptr;
    }
    component->setInitialProperties(root, properties);
    component->completeCreate();
    auto* item = qobject_cast<QQuickItem*>(root);
    if (item) {
        item->setParent(viewport);
        item->setParentItem(viewport);
    }
    setContent(QUrl(), component, viewport);
    viewport_ = viewport;
    content_ = item;
    scroll_ = 0;
    layoutCanvas();
    return root;
}

void SetupWindow::bringToFront()
{
    // The screens may have changed since the window was placed. A hidden
    // window's own position is not where it was: the window manager puts a
    // window it lets go back where it first mapped it.
    place(isVisible() ? position() : shownAt_.value_or(position()));
    if (windowStates().testFlag(Qt::WindowMinimized))
        setWindowStates(windowStates() & ~Qt::WindowMinimized);
    show();
    raise();
    requestActivate();
}

void SetupWindow::place(QPoint topLeft)
{
    const QList<QRect> areas = availableScreenAreas();
    const QSize content(contentWidth, contentHeight);
    const auto screen = targetScreen(QRect(topLeft, content), areas);
    const QSize size = screen ? fittedWindowSize(content, *screen) : content;
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);
    // A corner on a screen that is gone, or a window that overhangs its
    // screen, comes back wholly on one screen.
    setPosition(placedTopLeft(QRect(topLeft, size), areas));
}

void SetupWindow::layoutCanvas()
{
    if (!viewport_ || !content_)
        return;
    const QSizeF canvas = canvasSize();
    content_->setSize(canvas);
    viewport_->setProperty("canvasHeight", canvas.height());
    scrollTo(scroll_);
}

void SetupWindow::scrollTo(double scroll)
{
    scroll_ = std::clamp(scroll, 0.0, std::max(0.0, canvasSize().height() - height()));
    if (content_)
        content_->setY(-scroll_);
    if (viewport_)
        viewport_->setProperty("scroll", scroll_);
}

void SetupWindow::revealFocusedItem()
{
    QQuickItem* item = activeFocusItem();
    if (!item || !content_ || !content_->isAncestorOf(item))
        return;
    const QRectF frame = item->mapRectToItem(content_, QRectF(0, 0, item->width(), item->height()));
    // A layer as tall as the window holds the focus for its controls; it
    // needs no scrolling.
    if (frame.height() >= height())
        return;
    if (frame.top() < scroll_)
        scrollTo(frame.top());
    else if (frame.bottom() > scroll_ + height())
        scrollTo(frame.bottom() - height());
}

SetupWindow::TitlePress SetupWindow::titlePress(QMouseEvent& press) const
{
    if (press.position().y() + scroll_ >= toolbarHeight(canvasSize().height()))
        return TitlePress::none;
    const QEventPoint& point = press.point(0);
    if (QObject* grabber = press.exclusiveGrabber(point))
        return grabber->property("dragsWindow").toBool() ? TitlePress::backdrop : TitlePress::none;
    return press.passiveGrabbers(point).isEmpty() ? TitlePress::free : TitlePress::none;
}

void SetupWindow::startMove(QPoint pressedAt)
{
    // The window follows the pointer itself rather than handing the drag to
    // the window manager, whose move takes it wherever the pointer goes:
    // every position is checked, so that the toolbar stays within reach.
    moveGrip_ = pressedAt - position();
}

QPoint SetupWindow::movedTopLeft(QPoint pointer) const
{
    return reachableTopLeft(pointer - moveGrip_.value_or(QPoint()), size(),
        int(std::ceil(toolbarHeight(canvasSize().height()))), availableScreenAreas());
}

bool SetupWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The content has the press first; what it leaves is the title area's.
        const bool handled = QQuickView::event(event);
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = press->globalPosition().toPoint();
        switch (titlePress(*press)) {
        case TitlePress::none:
            return handled;
        case TitlePress::backdrop:
            // The backdrop keeps the press: a click is still its own.
            if (press->button() == Qt::LeftButton)
                backdropPress_ = at;
            return handled;
        case TitlePress::free:
            break;
        }
        if (press->button() == Qt::LeftButton)
            startMove(at);
        else if (press->button() == Qt::RightButton)
            emit mainMenuRequested(at);
        event->accept();
        return true;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        const bool held = move->buttons().testFlag(Qt::LeftButton);
        const QPoint pointer = move->globalPosition().toPoint();
        if (backdropPress_ && held
            && (pointer - *backdropPress_).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
            // A drag, not a click: the backdrop lets go of the press (and
            // hears it cancelled) and the window follows the pointer.
            if (auto* grabber = qobject_cast<QQuickItem*>(move->exclusiveGrabber(move->point(0))))
                grabber->ungrabMouse();
            startMove(*backdropPress_);
        }
        if (!held)
            backdropPress_.reset();
        if (moveGrip_) {
            backdropPress_.reset();
            if (held)
                setPosition(movedTopLeft(pointer));
            else
                moveGrip_.reset();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            backdropPress_.reset();
            if (moveGrip_) {
                moveGrip_.reset();
                return true;
            }
        }
        break;
    case QEvent::Wheel: {
        // Lists and pickers scroll themselves; the rest scrolls the canvas.
        const bool handled = QQuickView::event(event);
        if (event->isAccepted() || canvasSize().height() <= height())
            return handled;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const double delta = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 120.0 * wheelStep
                                                          : wheel->pixelDelta().y();
        scrollTo(scroll_ - delta);
        event->accept();
        return true;
    }
    case QEvent::Close:
        emit closing();
        saveFrame();
        break;
    case QEvent::Hide:
        moveGrip_.reset();
        backdropPress_.reset();
        [[fallthrough]];
    case QEvent::Move:
        if (event->type() == QEvent::Hide || isVisible()) {
            shownAt_ = position();
            saveFrame();
        }
        break;
    default:
        break;
    }
    return QQuickView::event(event);
}

void SetupWindow::restoreFrame()
{
    std::optional<QPoint> saved;
    if (defaults_) {
        if (const auto text = defaults_->string(frameKey)) {
            std::istringstream in(*text);
            int x = 0;
            int y = 0;
            if (in >> x >> y)
                saved = QPoint(x, y);
        }
    }
    if (saved) {
        place(*saved);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    place(firstTopLeft(fittedWindowSize(QSize(contentWidth, contentHeight), area), area));
}

void SetupWindow::saveFrame() const
{
    if (!defaults_)
        return;
    std::ostringstream out;
    out << x() << ' ' << y() << ' ' << width() << ' ' << height();
    defaults_->set(frameKey, PropertyListValue(out.str()));
}

void chooseViewRenderer()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace pellowmar
