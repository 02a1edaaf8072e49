#pragma once
// What the update views show of an updater, `AppUpdateViewModel` in QML: the
// view state of updater/app-update-view-state.h as a map, worked out again on
// every change of the updater or of the language, and the two things the
// views can ask of the updater.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace pellowmar {

class AppUpdater;

class AppUpdateViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The model's `appUpdater`; none in a build without one.
    Q_PROPERTY(QObject* updater READ updater WRITE setUpdater NOTIFY updaterChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // cardShowsRestart, title, displayVersion, accessory ("restartButton",
    // "checkPill" or "localText"), checkEnabled, accessoryText, showsStatusRow,
    // showsProgress, statusText, statusVersion, lastCheckText, localNote,
    // error; absent texts are empty. Texts are in `language`.
    Q_PROPERTY(QVariantMap state READ state NOTIFY stateChanged)

public:
    explicit AppUpdateViewModel(QObject* parent = nullptr);

    QObject* updater() const;
    void setUpdater(QObject* updater);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QVariantMap state() const { return state_; }

    // The check pill and the restart buttons.
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void installReadyUpdate();

signals:
    void updaterChanged();
    void languageChanged();
    void stateChanged();

private:
    void refresh();

    QPointer<AppUpdater> updater_;
    QMetaObject::Connection changed_;
    QString language_ = QStringLiteral("en");
    QVariantMap state_;
};

} // namespace pellowmar
