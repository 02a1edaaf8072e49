/*
 * Gives QML the interface texts. Each call builds a Copy for the language named in its argument
 * and converts the resulting std::string back to a QString. Frequency texts start from an integer,
 * become a Frequency, then take the frequency menu's source label or description, and are
 * translated through text() like any source text.
 */
#include "ui/quick/texts-object.h"

#include "model/app-enums.h"
#include "text/copy.h"
#include "ui/logic/frequency-menu.h"

namespace pellowmar {

namespace {

// A language name that UILanguage does not recognise falls back to zh, so an empty or misspelled
// language still yields text.
Copy copyIn(const QString& language)
{
    return Copy {UILanguage::fromRawValue(language.toStdString()).value_or(UILanguage::zh)};
}

} // namespace

QString TextsObject::text(const QString& source, const QString& language) const
{
    // toStdString and fromStdString both use UTF-8, so Chinese source texts survive the round
    // trip.
    return QString::fromStdString(copyIn(language).text(source.toStdString()));
}

QString TextsObject::localized(const QString& source, const QString& ja, const QString& en, const QString& language) const
{
    return QString::fromStdString(
        copyIn(language).localized(Copy::Template(source.toStdString()), ja.toStdString(), en.toStdString()));
}

QString TextsObject::chooseLayout(int rows, int columns, const QString& language) const
{
    return QString::fromStdString(copyIn(language).chooseLayout(rows, columns));
}

QString TextsObject::customLayout(int rows, int columns, const QString& language) const
{
    return QString::fromStdString(copyIn(language).customLayout(rows, columns));
}

QString TextsObject::fillSlot(int slot, const QString& language) const
{
    return QString::fromStdString(copyIn(language).fillSlot(slot));
}

QString TextsObject::changeSlot(int slot, const QString& name, const QString& language) const
{
    return QString::fromStdString(copyIn(language).changeSlot(slot, name.toStdString()));
}

QString TextsObject::useScene(const QString& name, const QString& language) const
{
    return QString::fromStdString(copyIn(language).useScene(name.toStdString()));
}

QString TextsObject::choosePerformer(const QString& name, const QString& language) const
{
    return QString::fromStdString(copyIn(language).choosePerformer(name.toStdString()));
}

QString TextsObject::performerCount(int count, const QString& language) const
{
    return QString::fromStdString(copyIn(language).performerCount(count));
}

QString TextsObject::downloadedOfTotal(int downloaded, int total, const QString& language) const
{
    return QString::fromStdString(copyIn(language).downloadedOfTotal(downloaded, total));
}

namespace {

// Only values listed in frequencyRows are accepted, and any other integer reads as
// Frequency::Loop.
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
    // The explicit length matters because a string_view need not end in a null.
    return QString::fromUtf8(source.data(), qsizetype(source.size()));
}

} // namespace

QString TextsObject::frequencyLabel(int frequency, const QString& language) const
{
    // Goes through text() so that frequency labels are translated the same way as any other source
    // text.
    return text(sourceText(label(frequencyValue(frequency))), language);
}

QString TextsObject::frequencyDescription(int frequency, const QString& language) const
{
    return text(sourceText(pellowmar::frequencyDescription(frequencyValue(frequency))), language);
}

} // namespace pellowmar
