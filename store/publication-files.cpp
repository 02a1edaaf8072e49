// The files the app writes for the widget extension: the published desktop,
// the pending composition and the shared preferences.
#include "base/file.h"
#include "base/json.h"
#include "content/product-error.h"
#include "store/published-desktop.h"
#include "store/shared-preferences.h"
#include "store/shared-store.h"
#include "text/language-json.h"

namespace pellowmar {

SharedPreferences SharedPreferences::fromJson(const Json& json)
{
    return { JsonReader(json).required<LanguagePreference>("language") };
}

Json SharedPreferences::toJson() const
{
    return JsonWriter().set("language", language).take();
}

PublishedDesktop SharedStore::publish(const PublishedDesktop& publication) const
{
    if (!publication.isValid())
        throw ProductError::invalidComposition();
    createDirectories(stateFolder());
    writeStateFile(publishedDesktopName, dumpJson(publication.toJson()));
    return publication;
}

std::optional<LoadedPublication> SharedStore::loadPublication() const
{
    const auto bytes = readStateFileWithRootFallback(publishedDesktopName);
    if (!bytes)
        return std::nullopt;
    const Json json = parseJson(*bytes);
    const auto schema = Header::fromJson(json).schema;
    if (schema != 2 && schema != 3)
        throw ProductError::invalidComposition();
    PublishedDesktop publication;
    try {
        publication = PublishedDesktop::fromJson(json);
    } catch (const JsonError&) {
        throw ProductError::invalidComposition();
    }
    if (!publication.isValid())
        throw ProductError::invalidComposition();
    publication.widgetOrder = publication.effectiveOrder();
    publication.schema = PublishedDesktop::currentSchema;
    return LoadedPublication { std::move(publication), schema != PublishedDesktop::currentSchema };
}

std::optional<DesktopComposition> SharedStore::loadPendingComposition() const
{
    try {
        const auto bytes = readStateFileWithRootFallback(pendingCompositionName);
        if (!bytes)
            return std::nullopt;
        auto composition = DesktopComposition::fromJson(parseJson(*bytes));
        if (composition.isValid())
            return composition;
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    throw ProductError::invalidComposition();
}

void SharedStore::savePendingComposition(const DesktopComposition& composition) const
{
    if (!composition.isValid())
        throw ProductError::invalidComposition();
    createDirectories(stateFolder());
    writeStateFile(pendingCompositionName, dumpJson(composition.toJson()));
}

void SharedStore::removePendingComposition() const
{
    std::error_code error;
    if (!std::filesystem::remove(pendingCompositionURL(), error) && error)
        throw FileError("remove", pendingCompositionURL(), error.value());
}

void SharedStore::savePreferences(LanguagePreference language) const
{
    writeStateFile(preferencesName, dumpJson(SharedPreferences { language }.toJson()));
}

LanguagePreference SharedStore::loadSharedPreferences() const
{
    try {
        if (const auto bytes = readStateFileWithRootFallback(preferencesName))
            return SharedPreferences::fromJson(parseJson(*bytes)).language;
    } catch (const FileError&) {
    } catch (const JsonError&) {
    }
    return LanguagePreference::system;
}

bool SharedStore::syncSharedPreferences(LanguagePreference language) const
{
    if (loadSharedPreferences() == language)
        return false;
    try {
        savePreferences(language);
    } catch (const FileError&) {
    }
    return true;
}

} // namespace pellowmar
