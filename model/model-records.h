#pragma once
// The records the model hands to the views: plain Qt values (Q_GADGETs) made
// from the model's own types each time a view reads them. Views read their
// members by name; lists are QVariantLists of records or numbers, and an absent
// value is an invalid QVariant (undefined in QML).
#include "model/app-enums.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

namespace pellowmar {

struct GridSizeRecord {
    Q_GADGET
    Q_PROPERTY(int rows MEMBER rows)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(int cellCount READ cellCount)

public:
    int rows = 0;
    int columns = 0;
    int cellCount() const { return rows * columns; }
    bool operator==(const GridSizeRecord&) const = default;
};

// A performer. `name` and `summary` are source texts that views localise;
// `category` is the directory's case name ("freePerformance",
// "continuousStory", "storyShuffle").
struct PerformerRecord {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString summary MEMBER summary)
    Q_PROPERTY(QString category MEMBER category)
    Q_PROPERTY(QVariantList layouts MEMBER layouts)
    Q_PROPERTY(QVariantList sceneIDs MEMBER sceneIDs)
    Q_PROPERTY(bool pixelArt MEMBER pixelArt)
    Q_PROPERTY(bool hasStory MEMBER hasStory)
    Q_PROPERTY(pellowmar::GridSizeRecord storyGrid MEMBER storyGrid)
    Q_PROPERTY(QVariantList storyScenes MEMBER storyScenes)
    Q_PROPERTY(QVariantList storyPairs MEMBER storyPairs)

public:
    QString id;
    QString name;
    QString summary;
    QString category;
    QVariantList layouts; // GridSizeRecords, rows first
    QVariantList sceneIDs; // numbers
    bool pixelArt = false;
    bool hasStory = false;
    GridSizeRecord storyGrid; // 0 x 0 without a story
    QVariantList storyScenes; // numbers, story order
    QVariantList storyPairs; // lists of two cell positions
    bool operator==(const PerformerRecord&) const = default;
};

// A scene picture of the content. `name`, `style`, `description` and
// `category` are source texts.
struct SceneRecord {
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString performer MEMBER performer)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString style MEMBER style)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString category MEMBER category)

public:
    qint64 id = 0;
    QString key;
    QString performer;
    QString name;
    QString style;
    QString description;
    QString category;
    bool operator==(const SceneRecord&) const = default;
};

// The draft being edited. `cells` has rows x columns entries in row order, each
// a scene id or undefined for an empty cell.
struct DraftRecord {
    Q_GADGET
    Q_PROPERTY(QString performer MEMBER performer)
    Q_PROPERTY(int rows MEMBER rows)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(QVariantList cells MEMBER cells)
    Q_PROPERTY(int emptyCount MEMBER emptyCount)
    Q_PROPERTY(QVariantList unavailableCells MEMBER unavailableCells)
    Q_PROPERTY(QVariantList unavailableKeys MEMBER unavailableKeys)

public:
    QString performer;
    int rows = 0;
    int columns = 0;
    QVariantList cells;
    int emptyCount = 0;
    QVariantList unavailableCells; // cell indices whose saved scene no longer resolves
    QVariantList unavailableKeys; // the saved key of each of those cells, undefined when it had none
    bool operator==(const DraftRecord&) const = default;
};

struct CompositionRecord {
    Q_GADGET
    Q_PROPERTY(QString performer MEMBER performer)
    Q_PROPERTY(int rows MEMBER rows)
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(QVariantList scenes MEMBER scenes)

public:
    QString performer;
    int rows = 0;
    int columns = 0;
    QVariantList scenes; // scene ids, row order
    bool operator==(const CompositionRecord&) const = default;
};

// The arrangement the widgets show. `widgetOrder` is the 0-based slot of each
// cell (the effective order: 0 ... cells - 1 when none was recorded).
struct PublicationRecord {
    Q_GADGET
    Q_PROPERTY(QString revision MEMBER revision)
    Q_PROPERTY(pellowmar::CompositionRecord composition MEMBER composition)
    Q_PROPERTY(QVariantList widgetOrder MEMBER widgetOrder)

public:
    QString revision; // upper-case UUID
    CompositionRecord composition;
    QVariantList widgetOrder;
    bool operator==(const PublicationRecord&) const = default;
};

// Why the last locate run failed. `slotList` for NotRead; `title` and `hint`
// (localised in the model's language) for Alignment; `text` for Other.
struct FlowFailureRecord {
    Q_GADGET
    Q_PROPERTY(pellowmar::AppEnums::FailureKind kind MEMBER kind)
    Q_PROPERTY(QVariantList slotList MEMBER slotList)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString hint MEMBER hint)
    Q_PROPERTY(QString text MEMBER text)

public:
    FailureKind kind = FailureKind::Other;
    QVariantList slotList;
    QString title;
    QString hint;
    QString text;
    bool operator==(const FlowFailureRecord&) const = default;
};

struct LocalAnimationRecord {
    Q_GADGET
    Q_PROPERTY(pellowmar::PerformerRecord performer MEMBER performer)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    PerformerRecord performer;
    qint64 bytes = 0;
    bool operator==(const LocalAnimationRecord&) const = default;
};

struct RetiredPerformerRecord {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(qint64 bytes MEMBER bytes)

public:
    QString id;
    QString name;
    qint64 bytes = 0;
    bool operator==(const RetiredPerformerRecord&) const = default;
};

struct LocalDataUsageRecord {
    Q_GADGET
    Q_PROPERTY(QVariantList animations MEMBER animations)
    Q_PROPERTY(qint64 otherBytes MEMBER otherBytes)
    Q_PROPERTY(QVariantList retired MEMBER retired)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes)

public:
    QVariantList animations; // LocalAnimationRecords
    qint64 otherBytes = 0;
    QVariantList retired; // RetiredPerformerRecords
    qint64 totalBytes = 0;
    bool operator==(const LocalDataUsageRecord&) const = default;
};

} // namespace pellowmar

Q_DECLARE_METATYPE(pellowmar::GridSizeRecord)
Q_DECLARE_METATYPE(pellowmar::PerformerRecord)
Q_DECLARE_METATYPE(pellowmar::SceneRecord)
Q_DECLARE_METATYPE(pellowmar::DraftRecord)
Q_DECLARE_METATYPE(pellowmar::CompositionRecord)
Q_DECLARE_METATYPE(pellowmar::PublicationRecord)
Q_DECLARE_METATYPE(pellowmar::FlowFailureRecord)
Q_DECLARE_METATYPE(pellowmar::LocalAnimationRecord)
Q_DECLARE_METATYPE(pellowmar::RetiredPerformerRecord)
Q_DECLARE_METATYPE(pellowmar::LocalDataUsageRecord)
