#pragma once
// The model's pictures for QML `Image`s:
//   image://scene/<scene id>            the scene's picture (none: an error)
//   image://portrait/<performer id>     the performer's portrait
//   image://picker-portrait/<performer> the portrait cropped to its figure
//   image://brand/<name>                wordmark, wordmark-ja, tagline-zh,
//                                       tagline-ja, symbol
// Anything after a "?" is ignored, so a view can add the model's revision to
// ask again. The model is asked on the thread that loads the image; views keep
// these images synchronous, which is the GUI thread, where the model lives.
#include <QPointer>
#include <QQuickImageProvider>

namespace pellowmar {

class PellowmarModelSurface;

class ModelImageProvider : public QQuickImageProvider {
public:
    enum class Kind { scene, portrait, pickerPortrait, brand };

    ModelImageProvider(Kind kind, PellowmarModelSurface* model);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The provider names under which registerModelImages adds them.
    static const char* providerName(Kind kind);

private:
    Kind kind_;
    QPointer<PellowmarModelSurface> model_;
};

} // namespace pellowmar
