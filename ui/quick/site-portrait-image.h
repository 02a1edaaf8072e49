#pragma once
// A portrait of the product's web site on a performer picker card,
// `SitePortraitImage` in QML. Once it has a `url`, its `portraits` (the
// picker's SitePortraits), a size and a window, it loads the portrait decoded
// to fit its size in the window's pixels, and draws it fitted into itself
// with its proportions kept, centred. A later change of size only scales what
// was decoded. `status` tells the card whether there is a portrait to show;
// while there is none (no address, loading, failed) the card shows its
// placeholder.
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace pellowmar {

class SitePortraitLoad;
class SitePortraits;

class SitePortraitImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A SitePortraits.
    Q_PROPERTY(QObject* portraits READ portraits WRITE setPortraits NOTIFY portraitsChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit SitePortraitImage(QQuickItem* parent = nullptr);
    ~SitePortraitImage() override;

    QObject* portraits() const;
    void setPortraits(QObject* portraits);
    QString url() const { return url_; }
    void setUrl(const QString& url);
    Status status() const { return status_; }
    // The picture as decoded; null unless ready.
    const QImage& picture() const { return picture_; }

signals:
    void portraitsChanged();
    void urlChanged();
    void statusChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    // Drops what there is and loads afresh when the item can.
    void restart();
    void startWhenPossible();
    void setStatus(Status status);
    void show(QImage picture);

    QPointer<SitePortraits> portraits_;
    QString url_;
    Status status_ = Null;
    std::unique_ptr<SitePortraitLoad> load_;
    QImage picture_;
    bool textureStale_ = false;
};

} // namespace pellowmar
