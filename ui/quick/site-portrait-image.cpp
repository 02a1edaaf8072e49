/*
 * Runs one portrait load per url and size. Setters call restart(), which drops the old load and
 * picture. startWhenPossible() then begins a fetch through SitePortraits once the item is
 * complete, in a window and of positive size. The image arrives in show(), and updatePaintNode()
 * makes a new texture only when textureStale_ is set.
 */
#include "ui/quick/site-portrait-image.h"

#include "ui/quick/site-portraits.h"

#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace pellowmar {

SitePortraitImage::SitePortraitImage(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph never calls updatePaintNode.
    setFlag(ItemHasContents);
}

SitePortraitImage::~SitePortraitImage() = default;

QObject* SitePortraitImage::portraits() const
{
    return portraits_.data();
}

void SitePortraitImage::setPortraits(QObject* portraits)
{
    auto* given = qobject_cast<SitePortraits*>(portraits);
    if (given == portraits_)
        return;
    portraits_ = given;
    emit portraitsChanged();
    restart();
}

void SitePortraitImage::setUrl(const QString& url)
{
    if (url == url_)
        return;
    url_ = url;
    emit urlChanged();
    restart();
}

void SitePortraitImage::componentComplete()
{
    QQuickItem::componentComplete();
    startWhenPossible();
}

void SitePortraitImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
    startWhenPossible();
}

void SitePortraitImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // A new window takes a texture of its own.
        textureStale_ = true;
        startWhenPossible();
    }
}

void SitePortraitImage::restart()
{
    // Clearing load_ lets startWhenPossible() begin a new fetch, which it skips while a load is
    // held.
    load_.reset();
    picture_ = QImage();
    textureStale_ = true;
    update();
    // With no url or no portraits the status is Null, and nothing loads because
    // startWhenPossible() runs only in Loading.
    setStatus(url_.isEmpty() || !portraits_ ? Null : Loading);
    startWhenPossible();
}

void SitePortraitImage::startWhenPossible()
{
    if (load_ || status_ != Loading || !isComponentComplete() || !window() || width() <= 0 || height() <= 0)
        return;
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // The size in device pixels, rounded up: a 100 by 60 item at ratio 1.5 asks for 150 by 90, and
    // a width of 100.4 would give 151.
    const QSize fitting(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    load_ = portraits_->fetch(QUrl(url_), fitting, [this](QImage picture) { show(std::move(picture)); });
}

void SitePortraitImage::show(QImage picture)
{
    picture_ = std::move(picture);
    textureStale_ = true;
    update();
    // A null picture from the fetch marks the load as failed.
    setStatus(picture_.isNull() ? Error : Ready);
}

void SitePortraitImage::setStatus(Status status)
{
    if (status == status_)
        return;
    status_ = status;
    emit statusChanged();
}

QSGNode* SitePortraitImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // When the item returns something other than old it must delete old itself; returning null
    // leaves nothing drawn.
    if (picture_.isNull() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<QSGImageNode*>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        textureStale_ = true;
    }
    if (textureStale_) {
        node->setTexture(window()->createTextureFromImage(picture_));
        textureStale_ = false;
    }
    node->setFiltering(QSGTexture::Linear);
    // Scaling keeps the proportions: a 400 by 200 picture in a 100 by 100 item becomes 100 by 50,
    // placed 25 down from the top.
    const QSizeF fitted = QSizeF(picture_.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    return node;
}

} // namespace pellowmar
