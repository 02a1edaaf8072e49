/*
 * Turns the settings rules into QVariant maps and lists for the settings and help views. Each
 * method localises source texts itself, with Copy for the model state's language or for the
 * language code it is given, which falls back to UILanguage::zh when unrecognised. The model
 * questions return an empty map or text when the object is not a PellowmarModelSurface, and ask
 * the surface by performer id whether a performer is in use.
 */
#include "flow-ui/quick/settings-object.h"

#include "flow-ui/logic/settings-rules.h"
#include "model/model-state.h"
#include "model/model-surface.h"
#include "text/copy.h"

namespace pellowmar {

namespace {

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

UILanguage languageOf(const QString& code)
{
    return UILanguage::fromRawValue(code.toStdString()).value_or(UILanguage::zh);
}

PellowmarModelSurface* surface(QObject* model)
{
    return qobject_cast<PellowmarModelSurface*>(model);
}

} // namespace

// Rows follow sidebarCategories' order; each title goes through the localised categoryTitle below,
// and only the General row has a rule drawn above it.
QVariantList SettingsObject::categories(bool hasUpdater, bool accountKnown, const QString& language) const
{
    QVariantList rows;
    for (SettingsCategory category : sidebarCategories(hasUpdater))
        rows << QVariantMap {{"category", static_cast<int>(category)},
            {"title", categoryTitle(static_cast<int>(category), accountKnown, language)},
            {"symbol", qt(categorySymbol(category))}, {"ruleAbove", category == SettingsCategory::General}};
    return rows;
}

QString SettingsObject::categoryTitle(int category, bool accountKnown, const QString& language) const
{
    return qt(Copy::text(pellowmar::categoryTitle(static_cast<SettingsCategory>(category), accountKnown), languageOf(language)));
}

// Same lookup as categoryTitle without Copy::text, so the source text comes back as stored.
QString SettingsObject::categoryTitleKey(int category, bool accountKnown) const
{
    return qt(pellowmar::categoryTitle(static_cast<SettingsCategory>(category), accountKnown));
}

QString SettingsObject::statusLine(QObject* model, int) const
{
    const auto* m = surface(model);
    if (!m)
        return {};
    // No inline status and no notice give an empty string.
    return qt(settingsStatusLine(m->state()).value_or(std::string()));
}

QVariantMap SettingsObject::localData(QObject* model, int) const
{
    auto* m = surface(model);
    if (!m)
        return {};
    const ModelState& s = m->state();
    const Copy copy {s.language};
    const LocalDataCard card = localDataCard(s);
    QVariantList animations;
    QVariantList retired;
    QString otherBytes;
    int downloaded = 0;
    // Without a measured usage both lists stay empty, otherBytes stays empty and the downloaded
    // count is 0.
    if (s.localDataUsage) {
        for (const LocalDataUsage::Animation& animation : s.localDataUsage->animations) {
            const QString id = qt(animation.performer.id);
            // Whether an animation is in use is asked of the surface by its performer id, once per
            // animation.
            animations << QVariantMap {{"id", id}, {"name", qt(copy.text(animation.performer.name))},
                {"size", qt(copy.byteCount(animation.bytes))}, {"inUse", m->isPerformerInUse(id)},
                {"cleanLabel", qt(copy.clearAnimationsMenuItem(animation.performer.name))}};
        }
        for (const LocalDataUsage::Retired& entry : s.localDataUsage->retired)
            retired << QVariantMap {
                {"id", qt(entry.id)}, {"name", qt(copy.text(entry.name))}, {"size", qt(copy.byteCount(entry.bytes))}};
        otherBytes = qt(copy.byteCount(s.localDataUsage->otherBytes));
        // The downloaded count is the number of animation entries, shown through Copy's localised
        // count text.
        downloaded = static_cast<int>(s.localDataUsage->animations.size());
    }
    // The body enum reaches QML as "error", "usage" or "nothing".
    const char* body = card.body == LocalDataBody::error ? "error" : card.body == LocalDataBody::usage ? "usage" : "nothing";
    return {{"total", qt(card.total)}, {"body", QString::fromLatin1(body)}, {"clearAllTitle", qt(card.clearAllTitle)},
        {"clearAllEnabled", card.clearAllEnabled}, {"downloaded", qt(copy.downloadedCount(downloaded))},
        {"otherBytes", otherBytes}, {"animations", animations}, {"retired", retired}};
}

QVariantMap SettingsObject::clearData(QObject* model, int) const
{
    auto* m = surface(model);
    if (!m)
        return {};
    const ModelState& s = m->state();
    // With no cleanupPerformer, which means clearing everything, inUse is false and the surface is
    // not asked.
    const bool inUse = s.cleanupPerformer && m->isPerformerInUse(qt(s.cleanupPerformer->id));
    const ClearDataTexts texts = clearDataTexts(s, inUse);
    // A missing size or kept note becomes an empty string.
    return {{"title", qt(texts.title)}, {"message", qt(texts.message)}, {"size", qt(texts.size.value_or(""))},
        {"consequence", qt(texts.consequence)}, {"keptNote", qt(texts.keptNote.value_or(""))},
        {"confirmTitle", qt(texts.confirmTitle)}, {"quits", texts.quits}};
}

QVariantList SettingsObject::languageOptions(const QString& language) const
{
    QVariantList options;
    // Ids pass through unchanged; titles come already localised from languageOptions.
    for (const LanguageOption& option : pellowmar::languageOptions(languageOf(language)))
        options << QVariantMap {{"id", qt(option.id)}, {"title", qt(option.title)}};
    return options;
}

QString SettingsObject::languageValue(const QString& preference, const QString& language) const
{
    return qt(languageMenuValue(preference.toStdString(), languageOf(language)));
}

QVariantList SettingsObject::helpQuestions(const QString& language) const
{
    const UILanguage shown = languageOf(language);
    QVariantList list;
    // Questions and answers are held as source texts and localised here into the given language.
    for (const HelpQuestion& q : pellowmar::helpQuestions())
        list << QVariantMap {{"question", qt(Copy::text(q.question, shown))}, {"answer", qt(Copy::text(q.answer, shown))}};
    return list;
}

} // namespace pellowmar
