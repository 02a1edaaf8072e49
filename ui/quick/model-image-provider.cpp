/*
 * Serves the model's pictures to QML Image requests, with one provider per Kind. Each request
 * strips the id down to a key, asks the model the question that matches the provider's kind, and
 * may shrink the result. A missing model or an unusable key yields a null image.
 */
#include "ui/quick/model-image-provider.h"

#include "model/model-surface.h"

#include <QUrl>

namespace pellowmar {

namespace {

// A name outside these five gives no brand image, so the request returns a null image.
std::optional<BrandImage> brandImageNamed(const QString& name)
{
    if (name == QLatin1String("wordmark"))
        return BrandImage::Wordmark;
    if (name == QLatin1String("wordmark-ja"))
        return BrandImage::JapaneseWordmark;
    if (name == QLatin1String("tagline-zh"))
        return BrandImage::ChineseTagline;
    if (name == QLatin1String("tagline-ja"))
        return BrandImage::JapaneseTagline;
    if (name == QLatin1String("symbol"))
        return BrandImage::Symbol;
    return std::nullopt;
}

} // namespace

// The Image type makes Qt call requestImage. The model is held through a QPointer, so requests
// after it is destroyed get a null image.
ModelImageProvider::ModelImageProvider(Kind kind, PellowmarModelSurface* model)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , kind_(kind)
    , model_(model)
{
}

// brand is also the name returned after the switch.
const char* ModelImageProvider::providerName(Kind kind)
{
    switch (kind) {
    case Kind::scene:
        return "scene";
    case Kind::portrait:
        return "portrait";
    case Kind::pickerPortrait:
        return "picker-portrait";
    case Kind::brand:
        break;
    }
    return "brand";
}

QImage ModelImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    // Performer ids may be percent-encoded by the view (encodeURIComponent).
    const QString key = QUrl::fromPercentEncoding(id.section(QLatin1Char('?'), 0, 0).toUtf8());
    QImage image;
    if (model_) {
        switch (kind_) {
        case Kind::scene: {
            bool ok = false;
            // A scene id that is not a whole number leaves the image null.
            const qint64 scene = key.toLongLong(&ok);
            if (ok)
                image = model_->sceneBackground(scene);
            break;
        }
        case Kind::portrait:
            image = model_->portrait(key);
            break;
        case Kind::pickerPortrait:
            image = model_->pickerPortrait(key);
            break;
        case Kind::brand:
            if (const auto which = brandImageNamed(key))
                image = model_->brandImage(*which);
            break;
        }
    }
    // Reports the size before any reduction below.
    if (size)
        *size = image.size();
    // The views scale with smoothing (or without, for pixel art) themselves;
    // only a picture far larger than asked is reduced here.
    if (!image.isNull() && requestedSize.isValid() && requestedSize.width() > 0 && requestedSize.height() > 0
        && (image.width() > 2 * requestedSize.width() || image.height() > 2 * requestedSize.height()))
        image = image.scaled(requestedSize * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace pellowmar
