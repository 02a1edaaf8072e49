#include "app/setup-window.h"

#include "app/window-placement.h"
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

} // namespace

SetupWindow::SetupWindow(std::shared_ptr<Defaults> defaults)
    : defaults_(std::move(defaults))
{
    setFlags(Qt::Window | Qt::FramelessWindowHint);
    setTitle(QStringLiteral("pellowmar"));
    setColor(QColor(0xFD, 0xFD, 0xF9));
    setResizeMode(QQuickView::SizeRootObjectToView);
    const QSize size(contentWidth, contentHeight);
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setPosition(area.center() - QPoint(contentWidth / 2, contentHeight / 2));
    }
    restoreFrame();
}

SetupWindow::~SetupWindow() = default;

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
    QObject* root = component->isReady() ? component->beginCreate(engine()->rootContext()) : nullptr;
    if (!root) {
        qWarning("main window: %s", qPrintable(component->errorString()));
        delete component;
        return nullptr;
    }
    component->setInitialProperties(root, properties);
    component->completeCreate();
    setContent(QUrl(), component, root);
    return root;
}

void SetupWindow::bringToFront()
{
    if (windowStates().testFlag(Qt::WindowMinimized))
        setWindowStates(windowStates() & ~Qt::WindowMinimized);
    show();
    raise();
    requestActivate();
}

void SetupWindow::mousePressEvent(QMouseEvent* event)
{
    QQuickView::mousePressEvent(event);
    if (event->isAccepted())
        return;
    const QPointF at = event->position();
    if (event->button() == Qt::LeftButton && at.y() < toolbarHeight(height())) {
        startSystemMove();
        event->accept();
    } else if (event->button() == Qt::RightButton) {
        emit mainMenuRequested(event->globalPosition().toPoint());
        event->accept();
    }
}

bool SetupWindow::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        emit closing();
        saveFrame();
        break;
    case QEvent::Move:
    case QEvent::Hide:
        saveFrame();
        break;
    default:
        break;
    }
    return QQuickView::event(event);
}

void SetupWindow::restoreFrame()
{
    if (defaults_) {
        if (const auto saved = defaults_->string(frameKey)) {
            std::istringstream in(*saved);
            int x = 0;
            int y = 0;
            if (in >> x >> y)
                setPosition(x, y);
        }
    }
    // A saved corner on a screen that is gone, or a window that overhangs its
    // screen, comes back wholly on one screen.
    setPosition(placedTopLeft(QRect(position(), QSize(contentWidth, contentHeight)), availableScreenAreas()));
}

void SetupWindow::saveFrame() const
{
    if (!defaults_)
        return;
    std::ostringstream out;
    out << x() << ' ' << y() << ' ' << contentWidth << ' ' << contentHeight;
    defaults_->set(frameKey, PropertyListValue(out.str()));
}

void chooseViewRenderer()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace pellowmar
