/*
 * Joins the kind's texts and the extension names into one text, then checks each query word
 * against it case-insensitively; a query with no words matches every kind.
 */
#include "widget-host/gallery-search.h"

#include <algorithm>

namespace pellowmar {

bool galleryMatches(const WidgetKindDescription& kind, const QStringList& extensionNames, const QString& query)
{
    const QString haystack
        = (QStringList {kind.displayName, kind.description, kind.kind} + extensionNames).join(QLatin1Char('\n'));
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return std::all_of(words.begin(), words.end(),
        [&](const QString& word) { return haystack.contains(word, Qt::CaseInsensitive); });
}

} // namespace pellowmar
