/*
 * Connects the model surface to the picker's list logic. Any change of model, category or query
 * reruns recompute(), which filters the performer directory against the model's playable and
 * awaiting-update performers, narrows the result by the search text and counts playable performers
 * per chip. The three results are published together with one listsChanged, and only when
 * something differs.
 */
#include "ui/quick/performer-picker-lists.h"

#include "content/performer-directory.h"
#include "model/model-state.h"
#include "model/model-surface.h"
#include "model/record-conversions.h"
#include "ui/logic/performer-picker-lists.h"

namespace pellowmar {

namespace {

// Keeps the performers' order; the filter only needs their ids.
std::vector<std::string> idsOf(const std::vector<Performer>& performers)
{
    std::vector<std::string> ids;
    for (const Performer& performer : performers)
        ids.push_back(performer.id);
    return ids;
}

} // namespace

QObject* PerformerPickerLists::model() const { return model_; }

void PerformerPickerLists::setModel(QObject* model)
{
    // A QObject that is not a model surface casts to null here, which drops the current model.
    auto* surface = qobject_cast<PellowmarModelSurface*>(model);
    if (surface == model_)
        return;
    // Removes every connection from the old model to this object, so a previous model's signals
    // can no longer trigger recompute().
    if (model_)
        model_->disconnect(this);
    model_ = surface;
    if (surface) {
        connect(surface, &PellowmarModelSurface::performersChanged, this, &PerformerPickerLists::recompute);
        connect(surface, &PellowmarModelSurface::awaitingUpdateChanged, this, &PerformerPickerLists::recompute);
        // A newly installed content version brings a new directory.
        connect(surface, &PellowmarModelSurface::revisionChanged, this, &PerformerPickerLists::recompute);
    }
    recompute();
    emit modelChanged();
}

void PerformerPickerLists::setCategory(const QString& category)
{
    if (category == category_)
        return;
    category_ = category;
    recompute();
    emit categoryChanged();
}

void PerformerPickerLists::setQuery(const QString& query)
{
    if (query == query_)
        return;
    query_ = query;
    recompute();
    emit queryChanged();
}

QString PerformerPickerLists::emptyTitle() const
{
    return QString::fromStdString(emptyPickerTitle(query_.toStdString()));
}

QStringList PerformerPickerLists::chipCategories() const
{
    QStringList categories {QString()};
    for (const PerformerCategory category : allPerformerCategories())
        categories.push_back(QString::fromUtf8(caseName(category).data(), static_cast<qsizetype>(caseName(category).size())));
    return categories;
}

void PerformerPickerLists::recompute()
{
    QVariantList listed;
    QVariantList visible;
    QVariantMap counts;
    if (model_) {
        const std::vector<Performer>& playable = model_->state().performers;
        // The directory's list is a snapshot copied out under its lock.
        const auto directory = PerformerDirectory::performers();
        const std::optional<PerformerCategory> category = performerCategoryFromCaseName(category_.toStdString());
        // When there is no directory, the built-in performers are filtered instead.
        const std::vector<Performer> filtered = pickerPerformers(directory ? *directory : Performer::builtIn(),
            idsOf(playable), idsOf(model_->state().awaitingUpdate), category);
        listed = toRecords(filtered);
        visible = toRecords(matchingPerformers(filtered, query_.toStdString()));
        // Counts are taken over the playable performers, not the filtered list, so they do not
        // change with the category or the query.
        for (const QString& chip : chipCategories())
            counts.insert(chip, categoryCount(playable, performerCategoryFromCaseName(chip.toStdString())));
    }
    // Comparing before emitting keeps a recompute with the same outcome, such as a revision change
    // that alters nothing, from rebinding the QML lists.
    if (listed == listed_ && visible == visible_ && counts == counts_)
        return;
    listed_ = listed;
    visible_ = visible;
    counts_ = counts;
    emit listsChanged();
}

} // namespace pellowmar
