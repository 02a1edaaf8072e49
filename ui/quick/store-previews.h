#pragma once
// The performer picker's site portraits, `StorePreviews` in QML: one object per
// opening of the picker. `load` fetches the site's data script once per
// object (again only while nothing was found) and publishes `images`, the
// accepted portrait URL of each listed performer by id ("" for none). Every
// failure is silent; destroying the object abandons a load in flight.
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QNetworkAccessManager;

namespace pellowmar {

class SiteDownload;

class StorePreviews : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap images READ images NOTIFY imagesChanged)
    // The site's origin; the build's (or its environment override) unless set.
    // A refused origin means no previews.
    Q_PROPERTY(QString origin READ origin WRITE setOrigin NOTIFY originChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit StorePreviews(QObject* parent = nullptr);
    ~StorePreviews() override;

    QVariantMap images() const { return images_; }
    QString origin() const { return origin_; }
    void setOrigin(const QString& origin);
    bool loading() const { return download_ != nullptr; }

    Q_INVOKABLE void load();

signals:
    void imagesChanged();
    void originChanged();
    void loadingChanged();
    // A load ended, whatever its outcome (for tests and the render program).
    void loadFinished();

private:
    void finish(std::optional<QByteArray> body);
    void end();

    QVariantMap images_;
    QString origin_;
    // One session per load, dropped when the load ends.
    QNetworkAccessManager* session_ = nullptr;
    SiteDownload* download_ = nullptr;
};

} // namespace pellowmar
