#pragma once
// Where the elements of one array lie in the JSON text they were read from,
// so that entries the host keeps without reading them closer can be written
// back byte for byte: a value read and written again by a JSON library may
// come out longer ("1E5" becomes "100000").
#include <QByteArrayView>
#include <QStringView>

#include <optional>
#include <vector>

namespace pellowmar {

// The bytes [begin, end) of one value in a text.
struct JsonSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

// The spans of the elements of the array held by the member `name` of the
// object that `json` is. The last member of that name counts, as it does for
// QJsonDocument. No value when `json` is no object, the member is missing or
// holds no array, or the text breaks off or goes on after the object. Only
// the structure is followed, not the grammar: the spans are QJsonDocument's
// elements for text that it reads.
std::optional<std::vector<JsonSpan>> memberArrayElements(QByteArrayView json, QStringView name);

} // namespace pellowmar
