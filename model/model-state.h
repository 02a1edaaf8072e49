#pragma once
// Everything of the model that the views read, in the model's own types. The
// view surface keeps one of these and turns its fields into Qt values; the
// model's flows change it only through the surface's setters, so that every
// change is announced.
#include "content/content-catalog.h"
#include "content/desktop-composition.h"
#include "content/desktop-draft.h"
#include "content/performer.h"
#include "model/app-enums.h"
#include "model/flow-failure.h"
#include "content-store/local-data-usage.h"
#include "model/locate-kind.h"
#include "store/published-desktop.h"
#include "text/language-preference.h"
#include "text/ui-language.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

struct ModelState {
    // Content, fixed at start.
    ContentCatalog catalog;
    std::vector<Performer> performers;
    std::vector<Performer> awaitingUpdate;

    // Performer loading.
    std::optional<Performer> loadingPerformer;
    double performerProgress = 0;
    std::optional<std::string> performerLoadError;

    // Arrangements.
    DesktopDraft draft;
    std::optional<PublishedDesktop> publication;
    std::optional<DesktopComposition> pendingComposition;

    // Navigation and transient interface state.
    AppPage page = AppPage::Desktop;
    std::optional<AppDialog> dialog;
    std::optional<AppPage> accountReturnFocus;
    SettingsCategory settingsCategory = SettingsCategory::Account;
    std::optional<Performer> pickerPerformer;
    bool frequencyMenu = false;
    int pickerSlot = 0;
    std::optional<int> highlightedSlot;
    std::optional<std::string> notice;
    std::optional<std::string> inlineStatus;

    // Settings.
    LanguagePreference languagePreference = LanguagePreference::system;
    UILanguage language = UILanguage::zh;
    bool languageRestartPrompt = false;
    bool soundOn = true;
    Frequency frequency = Frequency::Loop;
    bool live = false;
    bool loginEnabled = false;
    bool reduceMotion = false;
    // Until the desktop says otherwise, the closed window's app is in the tray.
    bool systemTrayAvailable = true;

    // Local data.
    std::optional<LocalDataUsage> localDataUsage;
    std::optional<std::string> localDataError;
    bool measuringLocalData = false;
    std::optional<Performer> cleanupPerformer;
    bool clearingData = false;

    // Detection, stage and following.
    bool permission = false;
    bool permissionDenied = false;
    bool busy = false;
    bool located = false;
    bool resting = false;
    bool moving = false;
    bool occluded = false;
    // The overlay panel could not draw the stage over the widgets and hid
    // it; the stage is paused until a way to the screen works again.
    bool overlayFailed = false;
    bool needsRelocation = false;
    bool layoutReviewRequired = false;
    std::optional<FlowFailure> failure;
    int readCount = 0;
    DetectionStep detectionStep = DetectionStep::Inventory;
    int detectionTotal = 0;
    std::vector<int> detectionIdentities;
    std::set<int> identifiedSlots;
    std::set<int> confirmedScenes;
    LocateKind lastKind = LocateKind::of(LocateReason::Resume);
};

} // namespace pellowmar
