// The local-data section of the settings: measuring what downloaded content
// takes on disk, and clearing one performer's animation or everything. A
// clearing first waits for every flow that could touch the files, and never
// deletes what the user did not ask to lose (the draft, the arrangements, the
// settings).
#include "model/pellowmar-model.h"

#include "base/async-worker.h"
#include "content-store/content-library.h"
#include "content/performer-directory.h"
#include "model/content-hooks.h"
#include "model/error-description.h"
#include "model/local-storage-usage.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "text/copy.h"

#include <QPointer>

namespace pellowmar {

void PellowmarModel::measureLocalData()
{
    if (state().clearingData || localDataTask_.isRunning() || !content_)
        return;
    setMeasuringLocalData(true);
    setLocalDataError(std::nullopt);
    const Flow flow = measurement_.start();
    QPointer<PellowmarModel> weak(this);
    localDataTask_ = FlowTask::start([weak, flow](CancellationToken) -> QCoro::Task<> {
        if (weak)
            co_await weak->measure(flow);
    });
}

QCoro::Task<> PellowmarModel::measure(Flow flow)
{
    QPointer<PellowmarModel> weak(this);
    std::optional<LocalDataUsage> usage;
    std::optional<std::string> failure;
    const UILanguage language = state().language;
    try {
        auto work = [content = content_, store = store_](const CancellationToken& token) {
            return pellowmar::localDataUsage(content->storageEntries(store, token), store);
        };
        usage = co_await runOnContentWorker(flow.token, std::move(work));
    } catch (const CancelledError&) {
        co_return;
    } catch (const std::exception& error) {
        failure = failureText("无法统计本地数据，请重试。", error, language, "measuring the local data");
    }
    // A clearing cancels the measurement and starts its own afterwards; a
    // late result is dropped.
    if (!weak || !weak->measurement_.isCurrent(flow) || flow.token.isCancelled())
        co_return;
    weak->measurement_.finish(flow);
    weak->localDataTask_ = {};
    if (usage) {
        weak->setLocalDataUsage(std::move(usage));
    } else {
        weak->setLocalDataUsage(std::nullopt);
        weak->setLocalDataError(failure);
    }
    weak->setMeasuringLocalData(false);
}

void PellowmarModel::requestCleanup(const QString& performer)
{
    const std::string id = stdText(performer);
    if (id.empty()) {
        requestCleanup(std::optional<Performer>());
        return;
    }
    auto known = listedPerformer(id);
    if (!known)
        known = PerformerDirectory::performer(id);
    if (!known) {
        // A performer the app no longer knows is cleared by its id.
        known = Performer {};
        known->id = id;
        known->name = id;
    }
    requestCleanup(known);
}

void PellowmarModel::requestCleanup(std::optional<Performer> performer)
{
    if (state().busy || state().clearingData)
        return;
    setCleanupPerformer(std::move(performer));
    setFrequencyMenu(false);
    setDialog(AppDialog::ClearData);
}

void PellowmarModel::clearLocalData()
{
    if (currentDialog() != AppDialog::ClearData || state().busy || state().clearingData)
        return;
    const std::optional<Performer> target = state().cleanupPerformer;
    const bool stopsStage = !target || isPerformerInUse(target->id);

    std::vector<FlowTask> awaited;
    if (stopsStage)
        awaited.push_back(task_);
    awaited.push_back(performerTask_);
    if (stopsStage)
        awaited.push_back(inventoryTask_);

    measurement_.cancel();
    localDataTask_.cancel();
    localDataTask_ = {};
    setMeasuringLocalData(false);
    cancelPerformerLoad();
    if (stopsStage) {
        cancelLocate();
        hideOverlay();
        stopFollowing();
        retryTimer_.cancel();
        retryTimer_ = {};
        setLocated(false);
        setMoving(false);
        setNeedsRelocation(state().publication.has_value());
    }

    setDialog(std::nullopt);
    setFrequencyMenu(false);
    setNotice(std::nullopt);
    setClearingData(true);
    setBusy(true);
    setInlineStatus(Copy::text("正在清理本地数据…", state().language));
    task_ = FlowTask::start([this, target, stopsStage, awaited](CancellationToken token) -> QCoro::Task<> {
        // The clearing holds the model: it ends either in the app quitting or
        // with the model's state put back.
        co_await clear(target, stopsStage, awaited, std::move(token));
    });
}

QCoro::Task<> PellowmarModel::clear(std::optional<Performer> target, bool stopsStage, std::vector<FlowTask> awaited,
    CancellationToken token)
{
    QPointer<PellowmarModel> weak(this);
    for (const FlowTask& flow : awaited)
        co_await flow.finished();
    if (!weak)
        co_return;
    try {
        co_await weak->stopContentUpdates_();
        if (!weak)
            co_return;
        co_await weak->removeLocalData(target, token);
    } catch (const std::exception& error) {
        if (!weak)
            co_return;
        const UILanguage language = weak->state().language;
        weak->task_ = {};
        weak->setClearingData(false);
        weak->setBusy(false);
        weak->hideOverlay();
        weak->stopFollowing();
        weak->setLiveValue(false);
        weak->setLocated(false);
        weak->setMoving(false);
        weak->setNeedsRelocation(weak->state().publication.has_value());
        weak->setInlineStatus(failureText("数据清理未完成，请重试。演出已暂停。", error, language, "clearing the local data"));
        weak->measureLocalData();
        co_return;
    }
    if (!weak)
        co_return;
    if (stopsStage) {
        // The kept arrangement and settings are used again at the next
        // launch, which downloads the content anew.
        // The request leaves before the app does.
        weak->reloadWidgetsSoon();
        if (weak->services_.terminate)
            weak->services_.terminate();
        co_return;
    }
    weak->cast_.erase(target->id);
    weak->task_ = {};
    weak->setClearingData(false);
    weak->setBusy(false);
    weak->setInlineStatus(Copy::text("动画已清理，再次选择时会重新下载。", weak->state().language));
    weak->touch();
    weak->measureLocalData();
}

QCoro::Task<> PellowmarModel::removeLocalData(std::optional<Performer> target, CancellationToken token)
{
    auto removal = [content = content_, store = store_, target] {
        if (target)
            content->removePerformerFiles(store, target->id);
        else
            removeDownloadedContent(store);
    };
    if (!library_) {
        co_await runOnWorker(token, std::move(removal));
        co_return;
    }
    // No download or other content operation runs during the removal.
    ContentTransfers& gate = library_->transfers();
    co_await gate.enter();
    ContentTransfers::Hold hold(gate);
    token.throwIfCancelled();
    // Once started, the removal runs to its end before the gate is left: a
    // wait that a cancellation cut short would let a download in while files
    // are still being deleted. The cancellation is told afterwards.
    co_await runOnWorker(CancellationToken(), std::move(removal));
    token.throwIfCancelled();
}

} // namespace pellowmar
