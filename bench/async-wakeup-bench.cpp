// What the base's waiting rule costs the event loop: a wait that is over
// before its co_await (work that ended first, a notification given before the
// wait, a token cancelled already) still goes on from the thread's event loop,
// one posted event later, never inside the call that awaited
// (base/async-wakeup.h).
//
//   BM_AwaitOverBefore       a flow awaiting waits that are all over already:
//                            the rule's whole cost, per await
//   BM_AwaitNotifiedByLoop   the same flow, each wait ended by an event the
//                            loop delivers: what an ordinary wait costs
//   BM_AwaitCancelledToken   waits whose token is cancelled already
//   BM_RunOnWorker           a flow handing trivial work to a worker, per await
//   BM_ViewPicturesAtOnce    a view asking for 64 small pictures at once, from
//                            the first question to every picture handed over
//
// "Time" is the wall time of the iteration (the main thread's event loop and,
// for the workers, their threads); "CPU" is this thread's.
//
// Build with -DPELLOWMAR_BENCH=ON and run build/bench/async-wakeup-bench.
#include "base/async-cancellation.h"
#include "base/async-wakeup.h"
#include "base/async-worker.h"
#include "model/view-pictures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QMetaObject>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace pellowmar;

void application()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "async-wakeup-bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// Runs the event loop until `done` holds.
void spin(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

QCoro::Task<> awaitOverBefore(int count, bool* done)
{
    for (int i = 0; i < count; ++i) {
        Wakeup wakeup;
        wakeup.notifier()();
        co_await wakeup;
    }
    *done = true;
}

QCoro::Task<> awaitNotifiedByLoop(int count, QObject* context, bool* done)
{
    for (int i = 0; i < count; ++i) {
        Wakeup wakeup;
        QMetaObject::invokeMethod(context, [notify = wakeup.notifier()] { notify(); }, Qt::QueuedConnection);
        co_await wakeup;
    }
    *done = true;
}

QCoro::Task<> awaitCancelledToken(int count, CancellationToken token, bool* done)
{
    for (int i = 0; i < count; ++i) {
        Wakeup wakeup(token);
        co_await wakeup;
    }
    *done = true;
}

QCoro::Task<> runOnWorkerEach(int count, bool* done)
{
    for (int i = 0; i < count; ++i) {
        auto work = [i] { return i; };
        benchmark::DoNotOptimize(co_await runOnWorker(CancellationToken(), std::move(work)));
    }
    *done = true;
}

void BM_AwaitOverBefore(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    for (auto _ : state) {
        bool done = false;
        auto flow = awaitOverBefore(count, &done);
        spin(done);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AwaitOverBefore)->Arg(1000)->UseRealTime();

void BM_AwaitNotifiedByLoop(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    QObject context;
    for (auto _ : state) {
        bool done = false;
        auto flow = awaitNotifiedByLoop(count, &context, &done);
        spin(done);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AwaitNotifiedByLoop)->Arg(1000)->UseRealTime();

void BM_AwaitCancelledToken(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    CancellationSource source;
    source.cancel();
    for (auto _ : state) {
        bool done = false;
        auto flow = awaitCancelledToken(count, source.token(), &done);
        spin(done);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AwaitCancelledToken)->Arg(1000)->UseRealTime();

void BM_RunOnWorker(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    for (auto _ : state) {
        bool done = false;
        auto flow = runOnWorkerEach(count, &done);
        spin(done);
    }
    state.SetItemsProcessed(state.iterations() * count);
    QThreadPool::globalInstance()->waitForDone();
}
BENCHMARK(BM_RunOnWorker)->Arg(200)->UseRealTime();

void BM_ViewPicturesAtOnce(benchmark::State& state)
{
    application();
    const int count = int(state.range(0));
    QImage small(64, 64, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::darkCyan);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back("scene-" + std::to_string(i));
    for (auto _ : state) {
        ViewPictures pictures;
        const auto decode = [small] { return small.copy(); };
        bool done = false;
        int decoded = 0;
        QObject::connect(&pictures, &ViewPictures::decoded, [&] {
            if (++decoded == count)
                done = true;
        });
        int handed = 0;
        for (const std::string& key : keys)
            handed += pictures.take(key, decode) ? 1 : 0;
        spin(done);
        for (const std::string& key : keys)
            handed += pictures.take(key, decode) ? 1 : 0;
        if (handed != count)
            state.SkipWithError("not every picture was handed over");
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ViewPicturesAtOnce)->Arg(64)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The content workers' threads end before the process does.
    endContentWork(std::chrono::seconds(5));
    return 0;
}
