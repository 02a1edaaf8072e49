// The delegate's first-download hand-off: with no usable content the window
// shows the first-download screen, and the model starts once that download
// has finished.
#include "app/pellowmar-delegate.h"

#include "app/app-hooks.h"
#include "app/setup-window.h"
#include "base/async-cancellation.h"
#include "content-store/content-library.h"
#include "model/model-start-support.h"
#include "updater/app-updater.h"

namespace pellowmar {

void PellowmarDelegate::showInitialDownload()
{
    if ((shell_.desktop && !window_) || !library_)
        return;
    // The first-download screen's view joins here; until then the window
    // shows an empty root while the download runs.
    if (window_) {
        window_->showEmptyRoot();
        buildMainMenu(UILanguage::current());
        bringWindowToFront();
    }
    initialDownload_ = FlowTask::start([this](CancellationToken token) { return runInitialDownload(std::move(token)); });
}

QCoro::Task<> PellowmarDelegate::runInitialDownload(CancellationToken token)
{
    QPointer<PellowmarDelegate> self(this);
    ContentLibrary* library = library_.get();
    const std::optional<std::string> preferred = savedPerformer(*store_);
    std::optional<std::filesystem::path> folder;
    {
        co_await library->transfers().enter();
        ContentTransfers::Hold hold(library->transfers());
        if (token.isCancelled())
            co_return;
        try {
            co_await library->sync(preferred, true, castCheck(), [](double) {}, token);
            if (const auto live = library->launchHousekeeping())
                folder = live->folder;
        } catch (...) {
            qWarning("first download: %s", describeError(std::current_exception()).c_str());
        }
    }
    if (!self || token.isCancelled() || !folder)
        co_return;
    finishInitialDownload(*folder);
}

void PellowmarDelegate::finishInitialDownload(const std::filesystem::path& contentFolder)
{
    try {
        startModel(contentFolder, true);
    } catch (...) {
        showStartFailure(std::current_exception());
    }
}

} // namespace pellowmar
