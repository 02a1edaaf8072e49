/*
 * Implements the host's plug-in interface by turning its Qt values into the providers' types and
 * back. A kind string and its JSON configuration resolve to a slot and a full-colour switch
 * through the widget kinds and the two intent types. The context's family is then checked against
 * the offered families, and the lookup runs on the process-wide gallery state. Snapshots and
 * timelines share that lookup and differ only in the request they pass, so only a timeline can
 * leave a receipt. Rendering and render keys convert the host's entry back and ask the view,
 * against the same shared state.
 */
#include "widgets/pellowmar-widgets.h"

#include "base/json.h"
#include "detection/gallery-intents.h"
#include "widgets/gallery-content.h"
#include "widgets/gallery-provider.h"
#include "widgets/widget-kinds.h"

#include <QJsonDocument>

#include <algorithm>

namespace pellowmar {
namespace {

// Round-trips the Qt object through compact JSON text into the app's Json type. A parse failure
// gives a default Json, which the intent parsers then accept or refuse like any other value.
Json toJson(const QJsonObject& object)
{
    try {
        return parseJson(QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
    } catch (const std::exception&) {
        return Json();
    }
}

// If the dumped text is not a JSON object, QJsonDocument::object() yields an empty QJsonObject.
QJsonObject toQt(const Json& json)
{
    const std::string text = dumpJson(json);
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The slot and full-colour switch a configuration of a kind stands for.
struct Resolved {
    int slot = 0;
    bool alwaysFullColor = true;
};

// A numbered kind takes its slot from the kind itself and reads only the appearance intent. The
// older kind reads its slot from the configuration. For example, a kind with fixedSlot 2 gives
// slot 2 whatever the configuration holds. An unknown kind, or a configuration its intent refuses,
// gives none.
std::optional<Resolved> resolve(const QString& kind, const QJsonObject& values)
{
    const WidgetKind* found = findWidgetKind(kind.toStdString());
    if (!found)
        return std::nullopt;
    const Json json = toJson(values);
    if (found->fixedSlot) {
        const auto intent = GalleryAppearanceIntent::fromConfiguration(json);
        if (!intent)
            return std::nullopt;
        return Resolved {*found->fixedSlot, intent->alwaysFullColor};
    }
    const auto intent = GalleryIntent::fromConfiguration(json);
    if (!intent)
        return std::nullopt;
    return Resolved {rawValue(intent->slot), intent->alwaysFullColor};
}

// Any family not in widgetKindFamilies makes lookups and placeholders answer none.
bool offered(const WidgetContext& context)
{
    const auto& families = widgetKindFamilies();
    return std::find(families.begin(), families.end(), context.family.toStdString()) != families.end();
}

// Both conversions keep slot, scene and switch as they are, and carry the date as reference
// seconds. This way render and renderKey see the entry exactly as the lookup built it.
GalleryEntry toGalleryEntry(const WidgetEntry& entry)
{
    return {Date::fromReferenceSeconds(entry.date), entry.slot,
        entry.scene ? std::optional<std::int64_t>(*entry.scene) : std::nullopt, entry.alwaysFullColor};
}

WidgetEntry toWidgetEntry(const GalleryEntry& entry)
{
    return {entry.date.referenceSeconds(), entry.slot,
        entry.scene ? std::optional<qint64>(*entry.scene) : std::nullopt, entry.alwaysFullColor};
}

std::optional<WidgetEntry> lookup(const QString& kind, const QJsonObject& configuration, const WidgetContext& context,
    GalleryRequest request)
{
    const std::optional<Resolved> resolved = resolve(kind, configuration);
    if (!resolved || !offered(context))
        return std::nullopt;
    // The display size travels in points so that a timeline's receipt records the widget's width
    // and height.
    const GalleryContext galleryContext {context.displaySize.width(), context.displaySize.height(), context.isPreview};
    return toWidgetEntry(galleryEntry(GalleryState::shared(), resolved->slot, resolved->alwaysFullColor,
        galleryContext, request));
}

} // namespace

// Every kind lists the same families. Names and descriptions follow the language the app last
// published, read afresh on each call.
QList<WidgetKindDescription> PellowmarWidgets::kinds() const
{
    const UILanguage language = GalleryState::shared().languagePreference();
    QStringList families;
    for (const std::string& family : widgetKindFamilies())
        families << QString::fromStdString(family);
    QList<WidgetKindDescription> list;
    for (const WidgetKind& kind : widgetKinds())
        list.push_back({QString::fromStdString(kind.kind), QString::fromStdString(kind.displayName(language)),
            QString::fromStdString(kind.description(language)), families});
    return list;
}

std::optional<QJsonObject> PellowmarWidgets::normalizedConfiguration(const QString& kind, const QJsonObject& values) const
{
    const WidgetKind* found = findWidgetKind(kind.toStdString());
    if (!found)
        return std::nullopt;
    const Json json = toJson(values);
    if (found->fixedSlot) {
        const auto intent = GalleryAppearanceIntent::fromConfiguration(json);
        return intent ? std::optional(toQt(intent->toConfiguration())) : std::nullopt;
    }
    const auto intent = GalleryIntent::fromConfiguration(json);
    return intent ? std::optional(toQt(intent->toConfiguration())) : std::nullopt;
}

// Touches neither the store nor the content: the configuration only has to resolve. The entry
// carries no scene, so render draws the numbered placeholder.
std::optional<WidgetEntry> PellowmarWidgets::placeholder(const QString& kind, const QJsonObject& configuration,
    const WidgetContext& context) const
{
    const std::optional<Resolved> resolved = resolve(kind, configuration);
    if (!resolved || !offered(context))
        return std::nullopt;
    // The older widget's placeholder stands for slot 0 whatever was picked.
    const int slot = findWidgetKind(kind.toStdString())->fixedSlot.value_or(0);
    return toWidgetEntry(galleryPlaceholder(slot, true));
}

std::optional<WidgetEntry> PellowmarWidgets::snapshot(const QString& kind, const QJsonObject& configuration,
    const WidgetContext& context) const
{
    return lookup(kind, configuration, context, GalleryRequest::snapshot);
}

std::optional<WidgetTimeline> PellowmarWidgets::timeline(const QString& kind, const QJsonObject& configuration,
    const WidgetContext& context) const
{
    std::optional<WidgetEntry> entry = lookup(kind, configuration, context, GalleryRequest::timeline);
    if (!entry)
        return std::nullopt;
    // The timeline holds only the one looked-up entry, and with the never policy the extension
    // schedules no later one.
    return WidgetTimeline {{*entry}, WidgetTimeline::ReloadPolicy::never};
}

QString PellowmarWidgets::interfaceLanguage() const
{
    const std::string_view code = GalleryState::shared().languagePreference().rawValue();
    // The language's raw code is passed through as UTF-8 bytes of its exact length.
    return QString::fromUtf8(code.data(), qsizetype(code.size()));
}

RenderedWidget PellowmarWidgets::render(const WidgetEntry& entry, const QSizeF& displaySize, qreal devicePixelRatio) const
{
    GalleryContent content
        = drawGalleryContent(GalleryState::shared(), toGalleryEntry(entry), displaySize, devicePixelRatio);
    // The image moves across with the device pixel ratio drawGalleryContent set on it.
    return {std::move(content.image), QString::fromStdString(content.link),
        QString::fromStdString(content.accessibilityLabel), QString::fromStdString(content.accessibilityHint)};
}

QByteArray PellowmarWidgets::renderKey(const WidgetEntry& entry) const
{
    // Uses the same shared state as render, so key and drawing agree on the live content version
    // and the language.
    return QByteArray::fromStdString(galleryContentKey(GalleryState::shared(), toGalleryEntry(entry)));
}

} // namespace pellowmar
