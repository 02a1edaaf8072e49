/*
 * Builds the objects that view tests show: an account view object whose page inputs are fixed, a
 * sample account, and an updater brought to a chosen phase. Each shownAccount call makes its own
 * links and offline store, and the view object owns them so they outlive every reference to them.
 * shownUpdater starts a real AppUpdater with a fixed clock over a fake update framework. It then
 * replays, through that framework's delegate, the callbacks that lead to the requested phase. Both
 * objects are parented to `owner` and destroyed with it.
 */
#include "tests/ui/account-states.h"

#include "account-ui/quick/account-view-object.h"
#include "accounts/callback-links.h"
#include "accounts/memory-account-credentials.h"
#include "tests/updater/fake-update-framework.h"
#include "text/copy.h"
#include "updater/app-updater.h"

#include <memory>

namespace pellowmar::test {

namespace {

// What a shown account needs besides itself; made first, kept with it.
struct AccountParts {
    CallbackLinks links;
    // Nothing listens there: the store is never asked to reach the service.
    AccountStore store {AccountAPI("https://127.0.0.1:9"), std::make_shared<MemoryAccountCredentials>()};
};

class ShownAccount : public AccountViewObject {
public:
    // The base receives references to parts->store and parts->links before `parts` is moved into
    // parts_. Moving the unique_ptr does not move the object it points to, so those references
    // stay valid for this object's lifetime.
    ShownAccount(std::unique_ptr<AccountParts> parts, AccountPageInputs inputs, std::string siteOrigin, QObject* owner)
        : AccountViewObject(parts->store, parts->links, std::move(siteOrigin), {}, owner)
        , parts_(std::move(parts))
        , inputs_(std::move(inputs))
    {
    }

    // Whatever the store holds, the page always gets the fixed inputs; only the requested section
    // is taken from the caller.
    AccountPageInputs pageInputs(AccountSection section) const override
    {
        AccountPageInputs inputs = inputs_;
        inputs.section = section;
        return inputs;
    }

private:
    // This keeps alive the store and links the base class refers to.
    std::unique_ptr<AccountParts> parts_;
    AccountPageInputs inputs_;
};

} // namespace

QObject* shownAccount(AccountPageInputs inputs, QObject* owner, std::string siteOrigin)
{
    return new ShownAccount(std::make_unique<AccountParts>(), std::move(inputs), std::move(siteOrigin), owner);
}

PellowmarAccount renderedAccount(std::vector<std::string> providers, int passkeys)
{
    PellowmarAccount account;
    account.accountId = "A-1";
    for (auto& provider : providers)
        account.identities.push_back({std::move(provider), 1'700'000'000'000.0});
    for (int i = 0; i < passkeys; ++i)
        account.passkeys.push_back({"passkey-" + std::to_string(i + 1), 1'700'000'000'000.0 + i * 86'400'000.0 * 40});
    return account;
}

QObject* shownUpdater(ShownUpdate stage, QObject* owner)
{
    BuildInfo info {{"PellowmarReleaseVersion", "1.4.0"}, {"CFBundleVersion", "10"}, {"PellowmarSourceRevision", "abc123"}};
    // Every stage except localBuild is marked as a distribution build.
    if (stage != ShownUpdate::localBuild)
        info["PellowmarDistributionBuild"] = "true";
    auto framework = std::make_shared<FakeUpdateFrameworkState>();
    auto* updater = new AppUpdater(info, fakeUpdateFrameworkFactory(framework), owner);
    // A fixed clock keeps any time shown the same from run to run.
    updater->setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 41)); });
    // The updater is started before `delegate` is read below, and every later phase is driven
    // through that delegate.
    updater->start();
    const UpdateItem item {"1.4.1", "11", {}};
    UpdateFrameworkDelegate* delegate = framework->delegate;
    switch (stage) {
    case ShownUpdate::localBuild:
    case ShownUpdate::notChecked:
        break;
    case ShownUpdate::checking:
        updater->checkForUpdates();
        break;
    case ShownUpdate::downloading:
        updater->checkForUpdates();
        delegate->didFindValidUpdate(item);
        delegate->willDownloadUpdate(item);
        break;
    case ShownUpdate::ready:
        // For the ready phase no check is requested; the delegate reports the found update and
        // then that it will install on quit.
        delegate->didFindValidUpdate(item);
        delegate->willInstallUpdateOnQuit(item);
        break;
    case ShownUpdate::failed:
        updater->checkForUpdates();
        // The framework's own description of what went wrong.
        delegate->didFinishUpdateCycle(UpdateError {"dev.pellowmar.update-framework", 5, "The update feed could not be reached."});
        break;
    case ShownUpdate::upToDate:
        updater->checkForUpdates();
        delegate->didFinishUpdateCycle(std::nullopt);
        break;
    case ShownUpdate::blockedByEntries:
        // The refusal text comes from the current UI language's copy and names two entries found
        // in the install folder.
        delegate->didFailToInstallOnQuit(item, UpdateError {"dev.pellowmar.update-framework", 6,
            Copy {UILanguage::current()}.updateBlockedByForeignEntries(
                "/home/user/.local/opt/pellowmar", {".directory", "notes.txt"}, false)});
        break;
    }
    return updater;
}

} // namespace pellowmar::test
