// The delegate's links: a web sign-in's return first, then the account
// service's returns, then the widgets' slot links; and the pending performer
// selection an account return leaves for the model.
#include "app/pellowmar-delegate.h"

#include "accounts/account-store.h"
#include "accounts/callback-links.h"
#include "app/app-links.h"
#include "content/performer-directory.h"
#include "model/model-state.h"
#include "model/pellowmar-model.h"

namespace pellowmar {

// Until launch is done, messages are queued whole in earlyLinks_ and nothing else happens. After
// that, show requests are split from the links, so every link is handled first and the window
// comes forward once at the end, however many show requests arrived.
void PellowmarDelegate::receive(const QStringList& messages)
{
    if (!launched_) {
        earlyLinks_.append(messages);
        return;
    }
    QStringList links;
    bool show = false;
    for (const QString& message : messages) {
        if (message == QLatin1String(showRequest.data(), qsizetype(showRequest.size())))
            show = true;
        else
            links.append(message);
    }
    handleLinks(links);
    if (show)
        runMenuAction(MenuAction::show);
}

void PellowmarDelegate::handleLinks(const QStringList& links)
{
    std::vector<LinkParts> remaining;
    for (const QString& link : links) {
        const std::string raw = link.toStdString();
        // An open web sign-in takes the link it waits for before anything
        // else looks at it.
        if (links_->offer(raw))
            continue;
        // Links that splitLink cannot parse are dropped without notice.
        if (auto parts = splitLink(raw))
            remaining.push_back(std::move(*parts));
    }

    for (const LinkParts& link : remaining) {
        if (!isAccountReturn(link))
            continue;
        // An account return that names a performer the directory knows becomes the pending
        // selection rather than an account refresh. Without a model it stays pending for the model
        // start to apply.
        if (const auto performer = returnedPerformer(link); performer && PerformerDirectory::performer(*performer)) {
            pendingStoreSelection_ = *performer;
            applyPendingSelection();
            continue;
        }
        // Any other account return needs a model: it brings the window forward and opens the
        // account page unless the performers dialog is showing.
        if (!model_)
            continue;
        bringWindowToFront();
        if (model_->currentDialog() != AppDialog::Performers)
            model_->openPage(AppPage::Account);
        if (account_) {
            // The store is held through a QPointer, so a store destroyed before the task runs is
            // skipped rather than used.
            account_->perform(true, [store = QPointer<AccountStore>(account_.get())](CancellationToken cancel) -> QCoro::Task<> {
                if (store)
                    co_await store->refreshAccount(std::move(cancel));
            });
        }
    }

    // Every remaining link, account return or not, is checked again for a widget slot.
    for (const LinkParts& link : remaining) {
        if (const auto slot = slotOfLink(link); slot && model_)
            model_->openWidgetSlot(*slot);
    }
}

void PellowmarDelegate::applyPendingSelection()
{
    if (!model_ || !pendingStoreSelection_)
        return;
    // The id is copied because pendingStoreSelection_ may be reset below.
    const std::string id = *pendingStoreSelection_;
    const auto& performers = model_->state().performers;
    const bool listed = std::any_of(performers.begin(), performers.end(), [&](const Performer& p) { return p.id == id; });
    // A performer missing from the model's list is dropped, not retried.
    if (!listed) {
        pendingStoreSelection_.reset();
        return;
    }
    // When openPerformerLink declines, the selection stays pending. The status rebuild timer and
    // the model start call this again later.
    if (model_->openPerformerLink(QString::fromStdString(id))) {
        pendingStoreSelection_.reset();
        bringWindowToFront();
    }
}

} // namespace pellowmar
