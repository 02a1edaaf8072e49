#include "ui/quick/texts-object.h"

#include "model/app-enums.h"
#include "text/copy.h"
#include "ui/logic/frequency-menu.h"

namespace pellowmar {

QString TextsObject::text(const QString& source, const QString& language) const
{
    const UILanguage uiLanguage = UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh);
    return QString::fromStdString(Copy::text(source.toStdString(), uiLanguage));
}

namespace {

Frequency frequencyValue(int value)
{
    for (Frequency f : frequencyRows) {
        if (static_cast<int>(f) == value)
            return f;
    }
    return Frequency::Loop;
}

QString sourceText(std::string_view source)
{
    return QString::fromUtf8(source.data(), qsizetype(source.size()));
}

} // namespace

QString TextsObject::frequencyLabel(int frequency, const QString& language) const
{
    return text(sourceText(label(frequencyValue(frequency))), language);
}

QString TextsObject::frequencyDescription(int frequency, const QString& language) const
{
    return text(sourceText(pellowmar::frequencyDescription(frequencyValue(frequency))), language);
}

} // namespace pellowmar
