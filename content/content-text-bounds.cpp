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
    return kind == ContentTextKind::name ? "a name" : "a summary or description";
}

// "<file>: <what> (<size> bytes) is not used; <kind> has at most <limit>".
void logDropped(std::string_view file, const std::string& what, std::string_view text, ContentTextKind kind)
{
    logWarning("content",
        std::string(file) + ": " + what + " (" + std::to_string(text.size()) + " bytes) is not used; "
            + std::string(kindName(kind)) + " has at most " + std::to_string(longestContentText(kind)));
}

const Performer* builtInPerformer(std::string_view id)
{
    const auto& roster = Performer::builtIn();
    const auto found = std::find_if(roster.begin(), roster.end(), [id](const Performer& p) { return p.id == id; });
    return found == roster.end() ? nullptr : &*found;
}

std::string quotedExcerpt(std::string_view text)
{
    return "\"" + logExcerpt(text) + "\"";
}

} // namespace

PerformerListing withTextsBounded(PerformerListing listing)
{
    const std::string_view file = PerformerDirectory::fileName;
    const Performer* builtIn = builtInPerformer(listing.id);
    if (!fitsContentText(listing.name, ContentTextKind::name)) {
        logDropped(file, "the name of performer " + quotedExcerpt(listing.id), listing.name, ContentTextKind::name);
        listing.name = builtIn ? builtIn->name : listing.id;
    }
    if (!fitsContentText(listing.summary, ContentTextKind::prose)) {
        logDropped(file, "the summary of performer " + quotedExcerpt(listing.id), listing.summary, ContentTextKind::prose);
        listing.summary = builtIn ? builtIn->summary : std::string();
    }
    std::erase_if(listing.aliases, [&](const std::string& alias) {
        if (fitsContentText(alias, ContentTextKind::name))
            return false;
        logDropped(file, "an alias of performer " + quotedExcerpt(listing.id), alias, ContentTextKind::name);
        return true;
    });
    return listing;
}

void boundSceneTexts(std::vector<WorldScene>& scenes, std::string_view file)
{
    for (WorldScene& scene : scenes) {
        const auto bound = [&](std::string& text, const char* field, ContentTextKind kind, std::string instead) {
            if (fitsContentText(text, kind))
                return;
            logDropped(file, std::string("the ") + field + " of scene " + quotedExcerpt(scene.key), text, kind);
            text = std::move(instead);
        };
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
        logDropped(file, "the source text of a copy row " + quotedExcerpt(source), source, ContentTextKind::prose);
        return false;
    }
    for (const auto& [code, text] : texts) {
        if (UILanguage::fromRawValue(code) && !fitsContentText(text, kind)) {
            logDropped(file, "the " + logExcerpt(code) + " text of the copy row " + quotedExcerpt(source), text, kind);
            return false;
        }
    }
    return true;
}

} // namespace pellowmar
