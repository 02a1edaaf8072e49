#pragma once
// Which widget kinds the gallery's search field finds: every word of the query
// must appear, in any case, in the kind's name, description or identifier, or
// in the names of the extension the kind comes from, so that the product's
// name finds all of its widgets.
#include "widgets/widget-extension-interface.h"

#include <QString>
#include <QStringList>

namespace pellowmar {

// `extensionNames` are what the extension is called, in the host's language and
// as written everywhere ("pellowmar"). An empty query finds every kind.
bool galleryMatches(const WidgetKindDescription& kind, const QStringList& extensionNames, const QString& query);

} // namespace pellowmar
