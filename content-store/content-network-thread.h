#pragma once
#include "base/async-cancellation.h"

#include <QCoro/QCoroTask>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QNetworkAccessManager;
class QObject;
class QThread;
class QThreadPool;

namespace pellowmar {

// The thread a content library's transfers run on: the session of content
// requests (one network access manager, made and used only there, as Qt
// requires), the bodies on their way into their files, and the queue that
// keeps the transfers busy. A busy interface thread (the first frame of a
// window, a screen being built) thus never holds a finished transfer back
// from starting the next one.
//
// The caller's coroutine stays on its own thread: it hands a job over and
// awaits its end, and the job's progress reports reach it there, in order,
// before the end. A job only ever touches what it was given and the library
// that owns this thread.
//
// stop() ends the thread: it cancels every job, waits for each to end (a job
// awaits its own file work to the end, so nothing writes afterwards) and
// joins the thread. No job's end or report reaches its caller once stop()
// has begun, so an awaiting coroutine never resumes into a library that is
// gone. The library stops its thread when it is destroyed, and every thread
// still running is stopped when the application object goes (or at the
// process's exit, where it never goes), before the process's own teardown: a
// library held by a flow still suspended at quit would otherwise keep
// downloading while the process ends.
class ContentNetworkThread {
public:
    // Hands a fraction of the work done back to the caller.
    using Report = std::function<void(double)>;
    using Job = std::function<QCoro::Task<>(CancellationToken, Report)>;

    ContentNetworkThread();
    ~ContentNetworkThread();
    ContentNetworkThread(const ContentNetworkThread&) = delete;
    ContentNetworkThread& operator=(const ContentNetworkThread&) = delete;

    // Whether the calling thread is this one.
    bool isCurrent() const;
    // The session; only on this thread (std::logic_error elsewhere).
    QNetworkAccessManager& manager();
    // The workers that write the transfers' bodies: the app's shared pool is
    // busy while it starts, which would hold every file's end back.
    QThreadPool& writers() { return *writers_; }

    // Runs `job` on this thread, starting the thread on first use, and awaits
    // its end from the caller's thread, rethrowing its failure there. The
    // job's token is cancelled with `token` and by stop(); `progress`, when
    // set, receives the job's reports on the caller's thread. A report that
    // throws cancels the job and is rethrown once the job has ended, later
    // reports dropped. Throws CancelledError when the thread was stopped
    // already.
    QCoro::Task<> run(Job job, CancellationToken token, Report progress);

    // Cancels every job, waits for them to end and joins the thread; later
    // calls do nothing. Never from this thread itself.
    void stop();

    struct JobState;

private:
    QObject* start();
    static QCoro::Task<> runJob(Job job, std::shared_ptr<JobState> state, ContentNetworkThread* owner);
    void jobEnded(const std::shared_ptr<JobState>& state);

    std::unique_ptr<QThreadPool> writers_;
    std::unique_ptr<QThread> thread_;
    std::unique_ptr<QObject> context_;         // lives on the thread; jobs are posted to it
    QNetworkAccessManager* manager_ = nullptr; // made on the thread, deleted there
    mutable std::mutex mutex_;                 // guards what follows
    std::condition_variable allEnded_;
    std::vector<std::shared_ptr<JobState>> jobs_;
    bool stopped_ = false;
};

} // namespace pellowmar
