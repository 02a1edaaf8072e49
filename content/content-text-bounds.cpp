/*
 * Holds downloaded performer listings, scene texts and copy rows of the performer directory to the
 * length limits of their kind. A text that does not fit is replaced by a built-in text, the
 * scene's slug, an empty string or a fixed refusal, or its row is dropped. Every check goes
 * through fitsContentText, and every drop is logged by logUnusedContentText with the text's size
 * and the limit, with identifiers cut short by logExcerpt through namedInLog.
 */
#include "content/content-text-bounds.h"

#include "base/warning-log.h"
#include "content/performer-directory.h"
#include "content/performer.h"
#include "text/ui-language.h"

#include <algorithm>

namespace pellowmar {
namespace {

std::string_view kindName(ContentTextKind kind)
{
    return kind == ContentTextKind::name ? "a name" : "a summary, description or message";
}

const Performer* builtInPerformer(std::string_view id)
{
    const auto& roster = Performer::builtIn();
    // Matches the built-in roster by exact id. Null when none matches, so the name falls back to
    // the listing's own id and the summary to empty.
    const auto found = std::find_if(roster.begin(), roster.end(), [id](const Performer& p) { return p.id == id; });
    return found == roster.end() ? nullptr : &*found;
}

} // namespace

// "<file>: <what> (<size> bytes) is not used; <kind> has at most <limit>".
void logUnusedContentText(std::string_view file, std::string_view what, std::string_view text, ContentTextKind kind)
{
    logWarning("content",
        std::string(file) + ": " + std::string(what) + " (" + std::to_string(text.size()) + " bytes) is not used; "
            + std::string(kindName(kind)) + " has at most " + std::to_string(longestContentText(kind)));
}

std::string namedInLog(std::string_view label, std::string_view identifier)
{
    return std::string(label) + " \"" + logExcerpt(identifier) + "\"";
}

PerformerListing withTextsBounded(PerformerListing listing)
{
    const std::string_view file = PerformerDirectory::fileName;
    const Performer* builtIn = builtInPerformer(listing.id);
    // Whether a text of the listing is used; logged when it is not.
    const auto used = [&](const std::string& text, ContentTextKind kind, const char* what) {
        if (fitsContentText(text, kind))
            return true;
        // `what` is a C string joined to the std::string from namedInLog, giving for example: the
        // name of performer "inkball".
        logUnusedContentText(file, what + namedInLog(" of performer", listing.id), text, kind);
        return false;
    };
    if (!used(listing.name, ContentTextKind::name, "the name"))
        listing.name = builtIn ? builtIn->name : listing.id;
    if (!used(listing.summary, ContentTextKind::prose, "the summary"))
        listing.summary = builtIn ? builtIn->summary : std::string();
    // Each alias that is too long is logged and removed on its own; the aliases that fit keep
    // their order.
    std::erase_if(
        listing.aliases, [&](const std::string& alias) { return !used(alias, ContentTextKind::name, "an alias"); });
    // Only a listing that has a geometry has a refusal to check.
    if (auto& geometry = listing.engine.geometry) {
        if (!used(geometry->refusal, ContentTextKind::prose, "the geometry refusal"))
            geometry->refusal = std::string(unnamedGeometryRefusal);
    }
    return listing;
}

void boundSceneTexts(std::vector<WorldScene>& scenes, std::string_view file)
{
    for (WorldScene& scene : scenes) {
        // `instead` is moved into the field only when the text is dropped; a text that fits is
        // left as it is.
        const auto bound = [&](std::string& text, const char* field, ContentTextKind kind, std::string instead) {
            if (fitsContentText(text, kind))
                return;
            logUnusedContentText(file, std::string("the ") + field + namedInLog(" of scene", scene.key), text, kind);
            text = std::move(instead);
        };
        // The slug is what follows the first "/": "forest/glade" gives "glade". A key without "/"
        // makes find return npos, which plus 1 wraps to 0, so the whole key is used.
        const std::string slug = scene.key.substr(scene.key.find('/') + 1);
        bound(scene.name, "name", ContentTextKind::name, slug);
        bound(scene.style, "style", ContentTextKind::name, {});
        bound(scene.description, "description", ContentTextKind::prose, {});
        bound(scene.category, "category", ContentTextKind::name, {});
    }
}

bool copyRowFits(std::string_view source, const std::map<std::string, std::string>& texts, ContentTextKind kind)
{
    const std::string_view file = PerformerDirectory::fileName;
    // No real source text is longer than the longest description.
    if (!fitsContentText(source, ContentTextKind::prose)) {
        logUnusedContentText(file, namedInLog("the source text of a copy row", source), source, ContentTextKind::prose);
        return false;
    }
    for (const auto& [code, text] : texts) {
        // Only codes that UILanguage::fromRawValue accepts are checked. A text under an unknown
        // code is never judged and cannot drop the row.
        if (UILanguage::fromRawValue(code) && !fitsContentText(text, kind)) {
            logUnusedContentText(file, "the " + logExcerpt(code) + " text of " + namedInLog("the copy row", source),
                text, kind);
            return false;
        }
    }
    return true;
}

} // namespace pellowmar
