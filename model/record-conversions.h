#pragma once
// Turning the model's own types into the records the views read.
#include "model/model-records.h"

#include <QString>
#include <QVariant>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

struct DesktopComposition;
struct DesktopDraft;
struct FlowFailure;
struct GridSize;
struct LocalDataUsage;
struct Performer;
struct PublishedDesktop;
struct WorldScene;
class UILanguage;

QString qtText(std::string_view text);
QString qtText(const std::string& text);
QString qtText(const char* text);
std::string stdText(const QString& text);
// An invalid QVariant (undefined in QML) for no text, else the text.
QString qtText(const std::optional<std::string>& text);

GridSizeRecord toRecord(const GridSize& grid);
PerformerRecord toRecord(const Performer& performer);
// PerformerRecords, in order.
QVariantList toRecords(const std::vector<Performer>& performers);
SceneRecord toRecord(const WorldScene& scene);
DraftRecord toRecord(const DesktopDraft& draft);
CompositionRecord toRecord(const DesktopComposition& composition);
PublicationRecord toRecord(const PublishedDesktop& publication);
// Alignment titles and hints in `language`.
FlowFailureRecord toRecord(const FlowFailure& failure, UILanguage language);
LocalDataUsageRecord toRecord(const LocalDataUsage& usage);

template <class T>
QVariant recordValue(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(toRecord(*value)) : QVariant();
}

} // namespace pellowmar
