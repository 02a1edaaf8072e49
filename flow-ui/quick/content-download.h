#pragma once
// The first-download screen's object: one download of a content version at a
// launch that has none usable. It runs the content sync inside the content
// transfer gate, then launch housekeeping, and hands the live version to
// `finished`; on failure it shows the reason and can be started again, or,
// for a failure trying again cannot mend, hands it to the app.
// Main thread only.
//
// The two steps are callables so that tests can run the screen without a
// content service; `forLibrary` makes the real ones. Each attempt runs its own
// copy of them, which lasts until it ends, the screen gone or not.
#include "base/async-cancellation.h"
#include "content-store/content-library.h"
#include "model/flow-task.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pellowmar {

struct Performer;

class ContentDownload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the app")
    // False while downloading, true once an attempt failed.
    Q_PROPERTY(bool failed READ failed NOTIFY phaseChanged)
    // The fraction done while downloading, 0 to 1.
    Q_PROPERTY(double fraction READ fraction NOTIFY phaseChanged)
    // The failure's text, in the interface language of the moment it failed.
    Q_PROPERTY(QString message READ message NOTIFY phaseChanged)

public:
    using Progress = std::function<void(double)>;

    struct Steps {
        // The sync with the first download's settings; reports its fraction
        // done on any thread and stops early once `token` is cancelled.
        std::function<QCoro::Task<>(Progress progress, CancellationToken token)> sync;
        // Launch housekeeping, off the main thread: the live version, or none.
        std::function<QCoro::Task<std::optional<ContentLibrary::LiveContent>>(CancellationToken token)> housekeeping;
    };

    // The sync inside the library's transfer gate, keeping the published
    // desktop's performer; `validate` checks each chosen performer's cast. An
    // attempt keeps the library until it ends, whoever else lets it go.
    static Steps forLibrary(std::shared_ptr<ContentLibrary> library, std::optional<std::string> preferred,
        ContentLibrary::PerformerCheck validate);

    ContentDownload(Steps steps, std::function<void(ContentLibrary::LiveContent)> finished,
        QObject* parent = nullptr);

    // Called when the content service refused this app version: the app's
    // update check.
    void setUpdateRequired(std::function<void()> updateRequired);
    // Called, instead of the screen showing the failure, when an attempt
    // failed in a way trying again cannot mend while the service publishes
    // the same content (retryCannotMend), with what it failed with: the app
    // starts on the content it has. A refusal asks for the update check
    // first. Without it every failure is shown.
    void setCannotMend(std::function<void(std::exception_ptr failure)> cannotMend);

    bool failed() const { return failed_; }
    double fraction() const { return fraction_; }
    QString message() const { return message_; }

    // Shows the bar at 0 and starts an attempt; a running attempt is left to
    // finish on its own.
    Q_INVOKABLE void begin();
    // The running or last attempt: the app cancels it and waits for it before
    // an update is installed.
    const FlowTask& attempt() const { return task_; }
    // A fraction from the sync, applied on the main thread after the current
    // event; ignored once the attempt has failed, so that a late report never
    // hides the failure. Main thread; the sync's own reports may come from
    // any thread.
    void report(double fraction);

signals:
    void phaseChanged();

private:
    static void post(QPointer<ContentDownload> download, double fraction);
    QCoro::Task<> start(CancellationToken token);
    void showDownloading(double fraction);
    void fail(QString message);

    Steps steps_;
    std::function<void(ContentLibrary::LiveContent)> finished_;
    std::function<void()> updateRequired_;
    std::function<void(std::exception_ptr)> cannotMend_;
    FlowTask task_;
    bool failed_ = false;
    double fraction_ = 0;
    QString message_;
};

} // namespace pellowmar
