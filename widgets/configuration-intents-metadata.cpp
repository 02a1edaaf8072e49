/*
 * Builds a JSON description of the widget configuration intents. Each widget kind maps to an
 * intent name: kinds with a fixed slot use the appearance intent, and all others use the gallery
 * intent. Each intent lists its parameters with name, type, default and a title in every interface
 * language. The defaults come from the configuration of a default-constructed intent.
 */
#include "widgets/configuration-intents-metadata.h"

#include "base/json.h"
#include "detection/gallery-intents.h"
#include "text/ui-language.h"
#include "widgets/widget-kinds.h"

namespace pellowmar {
namespace {

constexpr const char* galleryIntentName = "GalleryIntent";
constexpr const char* appearanceIntentName = "GalleryAppearanceIntent";

// Gives one entry per interface language, keyed by the language's raw value.
Json texts(const IntentText& text)
{
    Json all = Json::object();
    for (UILanguage language : UILanguage::allCases())
        all[std::string(language.rawValue())] = text.localized(language);
    return all;
}

Json alwaysFullColor(const Json& defaults)
{
    // The default is read from the intent's default configuration, under the same name as the
    // parameter.
    return {{"name", std::string(alwaysFullColorParameter)}, {"type", "boolean"},
        {"default", defaults.at(std::string(alwaysFullColorParameter))}, {"title", texts(alwaysFullColorTitle)}};
}

Json slot(const Json& defaults)
{
    Json cases = Json::array();
    // Cases follow the order of allGallerySlots, and each value is the slot's raw value.
    for (GallerySlot slot : allGallerySlots) {
        // The case titles are keys of the default table like every other text.
        const std::string title = displayText(slot);
        cases.push_back({{"value", rawValue(slot)}, {"title", texts(IntentText {title})}});
    }
    return {{"name", std::string(GalleryIntent::slotParameter)}, {"type", "enumeration"},
        {"default", defaults.at(std::string(GalleryIntent::slotParameter))}, {"title", texts(GalleryIntent::slotTitle)},
        {"cases", cases}};
}

} // namespace

Json configurationIntentsMetadata()
{
    Json kinds = Json::object();
    for (const WidgetKind& kind : widgetKinds())
        kinds[kind.kind] = kind.fixedSlot ? appearanceIntentName : galleryIntentName;

    const Json appearanceDefaults = GalleryAppearanceIntent {}.toConfiguration();
    const Json galleryDefaults = GalleryIntent {}.toConfiguration();
    Json intents = Json::object();
    intents[appearanceIntentName] = {{"title", texts(GalleryAppearanceIntent::title)},
        {"parameters", Json::array({alwaysFullColor(appearanceDefaults)})}};
    intents[galleryIntentName] = {{"title", texts(GalleryIntent::title)},
        {"parameters", Json::array({slot(galleryDefaults), alwaysFullColor(galleryDefaults)})}};
    return {{"kinds", kinds}, {"intents", intents}};
}

} // namespace pellowmar
