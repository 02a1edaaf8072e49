#pragma once
// The performer picker's lists for QML, `PerformerPickerLists`: the listed
// performers for the chosen category, those the search text matches, the
// chips' counts and the empty state's title, recomputed whenever the model's
// performers or the picker's category and query change.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class PellowmarModelSurface;

class PerformerPickerLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* model READ model WRITE setModel NOTIFY modelChanged)
    // "" for all categories, else a category's case name ("storyShuffle").
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // PerformerRecords: before the search, and after it.
    Q_PROPERTY(QVariantList listed READ listed NOTIFY listsChanged)
    Q_PROPERTY(QVariantList visible READ visible NOTIFY listsChanged)
    // The chips' counts by category ("" for all).
    Q_PROPERTY(QVariantMap counts READ counts NOTIFY listsChanged)
    // The empty state's title, a source text.
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY queryChanged)

public:
    using QObject::QObject;

    QObject* model() const;
    void setModel(QObject* model);
    QString category() const { return category_; }
    void setCategory(const QString& category);
    QString query() const { return query_; }
    void setQuery(const QString& query);
    QVariantList listed() const { return listed_; }
    QVariantList visible() const { return visible_; }
    QVariantMap counts() const { return counts_; }
    QString emptyTitle() const;

    // The chips' categories in their order: "", then the three case names.
    Q_INVOKABLE QStringList chipCategories() const;

signals:
    void modelChanged();
    void categoryChanged();
    void queryChanged();
    void listsChanged();

private:
    void recompute();

    QPointer<PellowmarModelSurface> model_;
    QString category_;
    QString query_;
    QVariantList listed_;
    QVariantList visible_;
    QVariantMap counts_;
};

} // namespace pellowmar
