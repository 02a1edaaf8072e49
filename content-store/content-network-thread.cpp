#include "content-store/content-network-thread.h"

#include "base/async-wakeup.h"
#include "base/thread-handoff.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <stdexcept>

namespace pellowmar {

namespace {

// One per transfer in flight.
constexpr int maxWriters = 4;

// The threads still running, stopped together when the application object
// goes, or when the process exits where it never does (a program that keeps
// its application object to the end): a thread left running while the
// process tears itself down would go on using what is being destroyed.
std::mutex runningMutex;
std::vector<ContentNetworkThread*> running;

void stopRunningThreads()
{
    std::vector<ContentNetworkThread*> threads;
    {
        std::lock_guard lock(runningMutex);
        threads = running;
    }
    for (ContentNetworkThread* thread : threads)
        thread->stop();
}

void addRunning(ContentNetworkThread* thread)
{
    static std::once_flag hooked;
    std::call_once(hooked, [] {
        qAddPostRoutine(stopRunningThreads);
        std::atexit(stopRunningThreads);
    });
    std::lock_guard lock(runningMutex);
    running.push_back(thread);
}

void removeRunning(ContentNetworkThread* thread)
{
    std::lock_guard lock(runningMutex);
    std::erase(running, thread);
}

} // namespace

// What a job and its caller share.
struct ContentNetworkThread::JobState {
    CancellationSource source;
    std::mutex mutex; // guards what follows
    std::deque<double> reports;
    bool ended = false;
    std::exception_ptr error;
    std::optional<Wakeup::Notifier> listener; // the caller's current wait
    bool abandoned = false;                   // stop() began: the caller hears nothing more

    // With the mutex held.
    void wakeCaller()
    {
        if (listener && !abandoned)
            (*listener)();
        listener.reset();
    }
};

ContentNetworkThread::ContentNetworkThread()
    : writers_(std::make_unique<QThreadPool>())
{
    writers_->setMaxThreadCount(maxWriters);
}

ContentNetworkThread::~ContentNetworkThread()
{
    stop();
}

bool ContentNetworkThread::isCurrent() const
{
    std::lock_guard lock(mutex_);
    return thread_ && QThread::currentThread() == thread_.get();
}

QNetworkAccessManager& ContentNetworkThread::manager()
{
    if (!isCurrent())
        throw std::logic_error("content requests are made on the content network thread only");
    if (!manager_) {
        manager_ = new QNetworkAccessManager;
        // Content is addressed by digest and verified on arrival; a second
        // copy on disk would only be state to go stale. Cookies are neither
        // sent nor kept (each request says so). A redirect comes back as
        // the answer; the request that meets it decides whether to follow.
        manager_->setCache(nullptr);
        manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *manager_;
}

QObject* ContentNetworkThread::start()
{
    if (!thread_) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("content-network"));
        context_ = std::make_unique<QObject>();
        context_->moveToThread(thread_.get());
        thread_->start();
        addRunning(this);
    }
    return context_.get();
}

QCoro::Task<> ContentNetworkThread::run(Job job, CancellationToken token, Report progress)
{
    token.throwIfCancelled();
    auto state = std::make_shared<JobState>();
    QObject* context = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            throw CancelledError();
        context = start();
        jobs_.push_back(state);
    }
    const CancellationRegistration forward = token.onCancel([source = state->source]() mutable { source.cancel(); });
    QMetaObject::invokeMethod(
        context, HandedOff([job = std::move(job), state, this] { runJob(job, state, this); }), Qt::QueuedConnection);

    // A report that fails ends the job, but only once the job has ended: it
    // may still be writing into its caller's files (a download's staging
    // folder), which the caller removes as soon as the failure reaches it.
    std::exception_ptr reportFailure;
    for (;;) {
        Wakeup news;
        std::deque<double> reports;
        bool ended = false;
        {
            std::lock_guard lock(state->mutex);
            reports.swap(state->reports);
            ended = state->ended;
            if (reports.empty() && !ended)
                state->listener = news.notifier();
        }
        if (reports.empty() && !ended) {
            co_await news;
            continue;
        }
        for (const double fraction : reports) {
            if (!progress || reportFailure)
                continue;
            try {
                progress(fraction);
            } catch (...) {
                reportFailure = std::current_exception();
                state->source.cancel();
            }
        }
        if (ended)
            break;
    }
    if (reportFailure)
        std::rethrow_exception(reportFailure);
    if (state->error)
        std::rethrow_exception(state->error);
}

QCoro::Task<> ContentNetworkThread::runJob(Job job, std::shared_ptr<JobState> state, ContentNetworkThread* owner)
{
    Report report = [state](double fraction) {
        std::lock_guard lock(state->mutex);
        state->reports.push_back(fraction);
        state->wakeCaller();
    };
    std::exception_ptr error;
    try {
        const QCoro::Task<> work = job(state->source.token(), std::move(report));
        co_await work;
    } catch (...) {
        error = std::current_exception();
    }
    {
        std::lock_guard lock(state->mutex);
        state->error = error;
        state->ended = true;
        state->wakeCaller();
    }
    owner->jobEnded(state);
}

void ContentNetworkThread::jobEnded(const std::shared_ptr<JobState>& state)
{
    std::lock_guard lock(mutex_);
    std::erase(jobs_, state);
    allEnded_.notify_all();
}

void ContentNetworkThread::stop()
{
    std::vector<std::shared_ptr<JobState>> jobs;
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        if (thread_ && QThread::currentThread() == thread_.get())
            throw std::logic_error("the content network thread cannot stop itself");
        stopped_ = true;
        jobs = jobs_;
    }
    removeRunning(this);
    for (const auto& job : jobs) {
        {
            std::lock_guard lock(job->mutex);
            job->abandoned = true;
            job->listener.reset();
        }
        job->source.cancel();
    }
    {
        std::unique_lock lock(mutex_);
        allEnded_.wait(lock, [this] { return jobs_.empty(); });
    }
    if (!thread_)
        return;
    // The session goes on its own thread, then the thread ends.
    QMetaObject::invokeMethod(
        context_.get(),
        HandedOff([this] {
            delete manager_;
            manager_ = nullptr;
            QThread::currentThread()->quit();
        }),
        Qt::QueuedConnection);
    thread_->wait();
    context_.reset();
}

} // namespace pellowmar
