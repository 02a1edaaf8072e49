/*
 * Converts the model's types into the Q_GADGET records the views read, and converts text between
 * std::string and QString. Integer ranges become QVariantLists of qint64 through numbers. Grids,
 * performers, scenes, drafts, compositions, publications, failures and usage are each copied field
 * by field. Absent values become invalid QVariants or null QStrings.
 */
#include "model/record-conversions.h"

#include "content/desktop-composition.h"
#include "content/desktop-draft.h"
#include "content/performer.h"
#include "content/world-scene.h"
#include "model/draft-editing.h"
#include "model/flow-failure.h"
#include "content-store/local-data-usage.h"
#include "store/published-desktop.h"
#include "text/ui-language.h"

namespace pellowmar {

namespace {

// Each element is cast to qint64 and kept in order; an empty range gives an empty list.
template <class Range>
QVariantList numbers(const Range& values)
{
    QVariantList list;
    for (const auto& value : values)
        list.push_back(QVariant::fromValue(static_cast<qint64>(value)));
    return list;
}

} // namespace

// Reads exactly size bytes as UTF-8, so the view need not be null-terminated and embedded zero
// bytes are kept.
QString qtText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QString qtText(const std::string& text) { return qtText(std::string_view(text)); }

// The string_view measures the text up to its terminating zero.
QString qtText(const char* text) { return qtText(std::string_view(text)); }

std::string stdText(const QString& text) { return text.toStdString(); }

// An absent text becomes a null QString.
QString qtText(const std::optional<std::string>& text) { return text ? qtText(*text) : QString(); }

GridSizeRecord toRecord(const GridSize& grid)
{
    // Rows and columns are narrowed to int for the record.
    return {static_cast<int>(grid.rows), static_cast<int>(grid.columns)};
}

PerformerRecord toRecord(const Performer& performer)
{
    PerformerRecord record;
    record.id = qtText(performer.id);
    record.name = qtText(performer.name);
    record.summary = qtText(performer.summary);
    record.category = qtText(caseName(performer.category));
    for (const auto& grid : performer.layouts)
        record.layouts.push_back(QVariant::fromValue(toRecord(grid)));
    record.sceneIDs = numbers(performer.sceneIDs);
    record.pixelArt = performer.pixelArt;
    // Story fields are filled only when there is a story; otherwise hasStory stays false and
    // storyGrid stays 0 x 0.
    if (performer.story) {
        record.hasStory = true;
        record.storyGrid = toRecord(performer.story->grid);
        record.storyScenes = numbers(performer.story->scenes);
        // Each pair becomes its own nested list of numbers.
        for (const auto& pair : performer.story->pairs)
            record.storyPairs.push_back(numbers(pair));
    }
    return record;
}

QVariantList toRecords(const std::vector<Performer>& performers)
{
    QVariantList list;
    for (const auto& performer : performers)
        list.push_back(QVariant::fromValue(toRecord(performer)));
    return list;
}

SceneRecord toRecord(const WorldScene& scene)
{
    return {scene.id, qtText(scene.key), qtText(scene.performer), qtText(scene.name), qtText(scene.style),
        qtText(scene.description), qtText(scene.category)};
}

DraftRecord toRecord(const DesktopDraft& draft)
{
    DraftRecord record;
    record.performer = qtText(draft.performer);
    record.rows = static_cast<int>(draft.grid.rows);
    record.columns = static_cast<int>(draft.grid.columns);
    // Empty cells become invalid QVariants and are counted, so emptyCount equals the number of
    // undefined entries. For example, a 2 x 2 draft with one empty cell gives 4 entries and an
    // emptyCount of 1.
    for (const auto& cell : draftCells(draft)) {
        record.cells.push_back(cell ? QVariant::fromValue(static_cast<qint64>(*cell)) : QVariant());
        if (!cell)
            ++record.emptyCount;
    }
    // Both unavailable lists are filled in the same loop, so entry i of one belongs with entry i
    // of the other.
    for (const auto& [cell, scene] : draft.unavailable) {
        record.unavailableCells.push_back(QVariant::fromValue(static_cast<int>(cell)));
        record.unavailableKeys.push_back(scene.key ? QVariant(qtText(*scene.key)) : QVariant());
    }
    return record;
}

CompositionRecord toRecord(const DesktopComposition& composition)
{
    return {qtText(composition.performer), static_cast<int>(composition.grid.rows),
        static_cast<int>(composition.grid.columns), numbers(composition.scenes)};
}

PublicationRecord toRecord(const PublishedDesktop& publication)
{
    // widgetOrder comes from effectiveOrder, not from a stored order.
    return {qtText(publication.revision.toString()), toRecord(publication.composition),
        numbers(publication.effectiveOrder())};
}

FlowFailureRecord toRecord(const FlowFailure& failure, UILanguage language)
{
    FlowFailureRecord record;
    record.kind = failure.kind();
    // Only the fields for the reason's variant alternative are filled; the others stay empty.
    if (const auto* notRead = std::get_if<FlowFailure::NotRead>(&failure.reason)) {
        record.slotList = numbers(notRead->slotList);
    } else if (const auto* alignment = std::get_if<GalleryAlignmentError>(&failure.reason)) {
        record.title = qtText(alignment->title(language));
        record.hint = qtText(alignment->hint(language));
    } else if (const auto* other = std::get_if<FlowFailure::Other>(&failure.reason)) {
        record.text = qtText(other->text);
    }
    return record;
}

LocalDataUsageRecord toRecord(const LocalDataUsage& usage)
{
    LocalDataUsageRecord record;
    for (const auto& animation : usage.animations)
        record.animations.push_back(QVariant::fromValue(LocalAnimationRecord {toRecord(animation.performer), animation.bytes}));
    record.otherBytes = usage.otherBytes;
    for (const auto& entry : usage.retired)
        record.retired.push_back(QVariant::fromValue(RetiredPerformerRecord {qtText(entry.id), qtText(entry.name), entry.bytes}));
    // The total comes from usage.totalBytes() and is not summed here.
    record.totalBytes = usage.totalBytes();
    return record;
}

} // namespace pellowmar
