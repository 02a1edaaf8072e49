#include "ui/quick/environment-object.h"

#include "model/model-surface.h"
#include "platform/interface-qfont.h"
#include "text/interface-font.h"

#include <cmath>

namespace pellowmar {

void EnvironmentObject::setLanguage(const QString& language)
{
    if (language == language_)
        return;
    language_ = language;
    emit languageChanged();
}

void EnvironmentObject::setReduceMotion(bool on)
{
    if (on == reduceMotion_)
        return;
    reduceMotion_ = on;
    emit reduceMotionChanged();
}

namespace {

FontWeight weightNamed(const QString& name)
{
    static const std::pair<const char*, FontWeight> names[] = {{"ultraLight", FontWeight::ultraLight},
        {"thin", FontWeight::thin}, {"light", FontWeight::light}, {"regular", FontWeight::regular},
        {"medium", FontWeight::medium}, {"semibold", FontWeight::semibold}, {"bold", FontWeight::bold},
        {"heavy", FontWeight::heavy}, {"black", FontWeight::black}};
    for (const auto& [text, weight] : names) {
        if (name == QLatin1String(text))
            return weight;
    }
    return FontWeight::regular;
}

} // namespace

QFont FontsObject::font(double pixelSize, const QString& weight, const QString& language) const
{
    const UILanguage uiLanguage = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh);
    QFont font = interfaceQFont(interfaceFont(uiLanguage, pixelSize, weightNamed(weight)));
    // Design points are device-independent pixels here; QML sizes text in pixels.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    return font;
}

std::optional<ClickTone> clickToneNamed(const QString& name)
{
    if (name == QLatin1String("tap"))
        return ClickTone::Tap;
    if (name == QLatin1String("select"))
        return ClickTone::Select;
    if (name == QLatin1String("toggle"))
        return ClickTone::Toggle;
    if (name == QLatin1String("confirm"))
        return ClickTone::Confirm;
    return std::nullopt;
}

QObject* ClicksObject::model() const
{
    return model_.data();
}

void ClicksObject::setModel(QObject* model)
{
    auto* surface = qobject_cast<PellowmarModelSurface*>(model);
    if (surface == model_)
        return;
    model_ = surface;
    emit modelChanged();
}

void ClicksObject::play(const QString& tone)
{
    const std::optional<ClickTone> named = clickToneNamed(tone);
    if (named && model_)
        model_->playClick(*named);
}

} // namespace pellowmar
