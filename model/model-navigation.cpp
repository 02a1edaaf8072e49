// Page navigation: opening pages, the two link entries, the placement guide,
// closing dialogs, the back action (Escape) and the refresh of the system
// state that the settings page shows.
#include "model/pellowmar-model.h"

#include "detection/publication-lookups.h"
#include "model/account-hooks.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "text/copy.h"

namespace pellowmar {

namespace {
// Without an account store nobody is signed in and the account flow rests on
// its main page.
bool accountSignedIn(const AccountHooks* account) { return account && account->signedIn(); }
// True with no account store. Otherwise it is true only when the account flow is on its main page
// and idle, which goBack needs in order to leave rather than cancel the flow.
bool accountOnMainPageAndIdle(const AccountHooks* account)
{
    return !account || (account->onMainPage() && !account->busy());
}
} // namespace

// Does nothing while data is being cleared. Entering Account remembers the page it came from for
// the way back, and leaving the progress page cancels the running locate.
void PellowmarModel::openPage(AppPage page)
{
    if (state().clearingData)
        return;
    if (page == AppPage::Account && state().page != AppPage::Account) {
        accountOrigin_ = state().page;
        setAccountReturnFocus(std::nullopt);
    }
    if (state().page == AppPage::Locating)
        cancelLocate();
    setDialog(std::nullopt);
    setFrequencyMenu(false);
    setInlineStatus(std::nullopt);
    if (page != AppPage::Permission)
        setPermissionDenied(false);
    setPage(page);
    // Without a signed-in account, Settings and Account open on the account category.
    if ((page == AppPage::Settings || page == AppPage::Account) && !accountSignedIn(account_.get()))
        setSettingsCategory(SettingsCategory::Account);
    // Settings reads fresh system state and local data size each time it opens.
    if (page == AppPage::Settings) {
        refreshSystemState();
        measureLocalData();
    }
    if (page == AppPage::Desktop)
        loadCurrentPerformerIfNeeded();
}

// Maps the widget's slot to its cell through the publication and opens the scene picker when the
// draft grid has that cell. An unknown slot just shows the desktop.
void PellowmarModel::openWidgetSlot(int slot)
{
    openPage(AppPage::Desktop);
    if (const auto& publication = state().publication) {
        const auto cell = cellIndex(*publication, slot);
        if (cell && *cell < state().draft.grid.cellCount())
            openScenePicker(static_cast<int>(*cell));
    }
    if (bringWindowToFront_)
        bringWindowToFront_();
}

// Returns false while busy, while clearing data or for an unlisted performer. Otherwise it cancels
// any locate and opens the performer picker with that performer selected.
bool PellowmarModel::openPerformerLink(const QString& performer)
{
    const std::string id = stdText(performer);
    if (state().busy || state().clearingData || !listedPerformer(id))
        return false;
    if (state().page == AppPage::Locating)
        cancelLocate();
    setPage(AppPage::Desktop);
    openPerformerPicker();
    selectPerformer(id);
    return true;
}

void PellowmarModel::showPlacementGuide()
{
    const auto& s = state();
    // The pending composition comes first; otherwise the published one is used.
    const std::optional<DesktopComposition> composition =
        s.pendingComposition ? s.pendingComposition
                             : (s.publication ? std::optional(s.publication->composition) : std::nullopt);
    // The guide opens only for a composition that matches the applied draft, except during an
    // automatic upgrade replacement.
    if (!composition || (!automaticUpgradeReplacement_ && !draftMatches(s.draft, *composition))) {
        openPage(AppPage::Desktop);
        showNotice(Copy::text("请先应用当前搭配，再按指引摆放。", s.language));
        return;
    }
    openPage(AppPage::Place);
}

void PellowmarModel::openWidgetGallery()
{
    if (!services_.openWidgetGallery)
        return;
    const GridSizeRecord grid = placementGrid();
    services_.openWidgetGallery(GridSize {grid.rows, grid.columns});
}

void PellowmarModel::closeDialog()
{
    const auto closed = currentDialog();
    setDialog(std::nullopt);
    setPickerPerformer(std::nullopt);
    if (closed == AppDialog::Performers)
        loadCurrentPerformerIfNeeded();
}

void PellowmarModel::leaveSecondaryPage()
{
    if (state().clearingData)
        return;
    // Account returns to the page it was entered from; every other secondary page returns to
    // Desktop.
    const AppPage target = state().page == AppPage::Account ? accountOrigin_ : AppPage::Desktop;
    openPage(target);
    setAccountReturnFocus(target);
}

// Closes the innermost open thing first: the frequency menu, then a dialog, then a secondary page.
// Returns false when nothing was handled.
bool PellowmarModel::goBack()
{
    if (state().clearingData)
        return false;
    if (state().frequencyMenu) {
        setFrequencyMenu(false);
        return true;
    }
    if (currentDialog()) {
        closeDialog();
        return true;
    }
    switch (state().page) {
    case AppPage::Account:
        if (accountOnMainPageAndIdle(account_.get())) {
            const AppPage origin = accountOrigin_;
            openPage(origin);
            setAccountReturnFocus(origin);
        } else {
            // account_ is non-null here, since a missing store counts as idle. The busy flow is
            // cancelled, and a second back leaves the page.
            account_->cancelFlow();
        }
        return true;
    case AppPage::Help:
        openPage(AppPage::Desktop);
        return true;
    case AppPage::Settings:
        if (state().settingsCategory == SettingsCategory::Account && !accountOnMainPageAndIdle(account_.get()))
            account_->cancelFlow();
        else
            leaveSecondaryPage();
        return true;
    default:
        return false;
    }
}

// Each system value is read only when its service is provided; a missing service keeps the last
// value shown.
void PellowmarModel::refreshSystemState()
{
    if (services_.screenCapture)
        setPermission(services_.screenCapture());
    if (services_.loginItemEnabled)
        setLoginEnabled(services_.loginItemEnabled());
    readReduceMotion();
    if (services_.systemTrayAvailable)
        setSystemTrayAvailable(services_.systemTrayAvailable());
}

} // namespace pellowmar
