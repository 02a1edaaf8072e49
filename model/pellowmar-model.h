#pragma once
// The application model: the one observable object of the app. It holds the
// loaded content, the arrangement being edited and the one the widgets show,
// navigation, settings, local data and the detection and stage state, and runs
// every user flow. The shell creates it once (`start`) and keeps it for the
// life of the process; the views see it through PellowmarModelSurface.
//
// Everything here runs on the main thread. Long work runs as flows
// (FlowTask) that come back to the main thread and drop their result when
// their flow is no longer current.
#include "base/async-flow.h"
#include "base/uuid.h"
#include "content/desktop-composition.h"
#include "model/brand-artwork.h"
#include "model/flow-task.h"
#include "model/model-surface.h"
#include "model/system-services.h"
#include "stage/hero-materials.h"
#include "store/shared-store.h"
#include "text/language-preference.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pellowmar {

class AccountHooks;
class ClickSounds;
class ContentHooks;
class ContentLibrary;
class Defaults;
class GalleryAlignmentError;
struct ModelContent;
class OverlayPanel;
class SceneAssets;
class StageClock;
class StagePlayer;
class StageTimer;
class UpdaterHooks;
class ViewPictures;

// What the model is made from.
struct ModelStart {
    // The content version whose catalog and sprites are read; also the folder
    // of the scene pictures.
    std::filesystem::path contentFolder;
    // The app's own resources (the brand pictures).
    std::filesystem::path resourcesFolder;
    std::filesystem::path storeRoot;
    std::shared_ptr<Defaults> defaults;
    SystemServices services;
    // The local content store and what the model needs of it beyond the
    // library; without a library the model plays the given folder alone.
    ContentLibrary* library = nullptr;
    std::shared_ptr<ContentHooks> content;
    // Without one nobody is signed in and there is no account flow.
    std::shared_ptr<AccountHooks> account;
    // Without one the model is silent.
    std::shared_ptr<ClickSounds> feedback;
    // The stage's and the model's timers; the real clock when none is given.
    std::shared_ptr<StageClock> clock;
    // Device pixels a point on the displays the views are drawn on: the
    // portraits are kept at the size the views draw them at.
    double displayScale = 1;
};

class PellowmarModel final : public PellowmarModelSurface {
    Q_OBJECT

public:
    // Builds the model on the content: the start performer and its sprites,
    // the catalog, the settings, the stored arrangements (repaired or dropped
    // as needed) and the stage player. Problems with stored state become the
    // start notice; missing content (ProductError::invalidContent), a catalog
    // that cannot be read, and a replacement arrangement that cannot be stored
    // fail the start and no model exists.
    static std::unique_ptr<PellowmarModel> start(ModelStart inputs);
    // The same from the content read before (readModelContent of the same
    // inputs), for a shell that reads it off the main thread.
    static std::unique_ptr<PellowmarModel> start(ModelStart inputs, ModelContent content);
    ~PellowmarModel() override;

    // Set by the shell after the start.
    void setStopContentUpdates(std::function<QCoro::Task<>()> stop);
    void setRelaunchForLanguage(std::function<void()> relaunch);
    void setUpdater(std::shared_ptr<UpdaterHooks> updater);
    void setBringWindowToFront(std::function<void()> bring);

    // The model's fields the shell and the flows read.
    const SharedStore& store() const { return store_; }
    Defaults& defaults() const { return *defaults_; }
    const SystemServices& services() const { return services_; }
    ContentLibrary* contentLibrary() const { return library_; }
    StagePlayer& desktop() const { return *desktop_; }
    const std::map<std::string, HeroMaterials>& cast() const { return cast_; }
    const SceneAssets& assets() const { return *assets_; }
    const BrandArtwork& brand() const { return brand_; }
    const DesktopComposition& starting() const { return starting_; }
    bool automaticUpgradeReplacement() const { return automaticUpgradeReplacement_; }
    LanguagePreference activeLanguagePreference() const { return activeLanguagePreference_; }
    bool performerLoadRunning() const { return performerTask_.isRunning(); }
    bool flowRunning() const { return task_.isRunning(); }

    // The shell's entries.
    void applySharedPreferences();
    // Asks the widget host to reload every widget, without waiting for it: a
    // request the host never takes is logged, and the next check of the
    // widgets, which finds their pictures old, asks again.
    void reloadWidgetsSoon();
    void openWidgetSlot(int slot);
    bool openPerformerLink(const QString& performer);
    // The launch's download of the draft's performer `id` failed with
    // `failure` before the model started, in a way trying again cannot mend,
    // and the model started on the content that was installed: the performer
    // shows as a load of it that failed here, with the failure's text and
    // Retry. Nothing when the draft names another performer, the model does
    // not list it or its files are ready.
    void showRefusedPerformer(const std::string& id, std::exception_ptr failure);
    // Winds the model down before an update installs or the app relaunches:
    // saves the draft, ends the performer load and the locate run, stops
    // content updates and playback. Fails at once while data is being cleared.
    QCoro::Task<> prepareForInstallation();

    // System notifications, forwarded by the shell.
    void systemDidBecomeActive();
    void activeSpaceDidChange();
    void localeDidChange();
    void accessibilityOptionsDidChange();
    void applicationDidBecomeActive();
    void suspendForSystemSleep();
    void refitOverlay();
    void checkSystemLanguage();

    // The stage and following.
    void hideOverlay();
    void stopFollowing();
    void cancelFollowing();
    void resumeStage(bool restart);
    void followTick();
    void locate(LocateKind kind);
    void releaseUnusedPerformers();

    // The view surface.
    QObject* accountObject() const override;
    QObject* appUpdaterObject() const override;
    bool hasContentLibrary() const override { return library_ != nullptr; }
    QVariant currentPerformer() const override;
    bool currentPerformerUnavailable() const override;
    bool currentPerformerHasStory() const override;
    bool sceneFilesReady() const override;
    bool hasUnappliedChanges() const override;
    bool layoutChangePending() const override;
    bool canApply() const override;
    bool canStartApply() const override;
    QString applyHint() const override;
    bool languageRestartNeeded() const override;
    QVariantList availableLayouts() const override;
    GridSizeRecord placementGrid() const override;
    std::optional<Date> nextRoundDate() const override;

    bool canPlace(qint64 scene) const override;
    bool isPerformerInUse(const QString& performer) const override;
    bool performerSupports(const QString& performer, int rows, int columns) const override;
    bool performerMatches(const QString& performer, const QString& query) const override;
    bool hasSceneImage(qint64 scene) const override;
    int scenePictureGeneration(qint64 scene) const override;
    int portraitGeneration(const QString& performer) const override;
    QImage sceneBackground(qint64 scene) const override;
    QImage portrait(const QString& performer) override;
    QImage pickerPortrait(const QString& performer) override;
    QImage brandImage(BrandImage image) const override;

    void openPage(AppPage page) override;
    void leaveSecondaryPage() override;
    bool goBack() override;
    void closeDialog() override;
    void showPlacementGuide() override;
    void refreshSystemState() override;
    void refreshScreenCapturePermission() override;
    void openPerformerPicker() override;
    void selectPerformer(const QString& performer) override;
    void confirmPickedPerformer() override;
    void noticePerformerNeedsUpdate() override;
    void loadCurrentPerformerIfNeeded() override;
    void cancelPerformerLoad() override;
    void selectLayout(int rows, int columns) override;
    void revertDraft() override;
    bool openScenePicker(int cell) override;
    void chooseScene(qint64 scene) override;
    bool swapScenes(int from, int to) override;
    void highlight(int cell) override;
    void apply() override;
    void placementDone() override;
    void openWidgetGallery() override;
    void continueAfterPermission() override;
    void setLive(bool on) override;
    void locate(LocateReason reason, AppPage returnPage = AppPage::Desktop) override;
    void relocate() override;
    void cancelLocate() override;
    void setFrequency(Frequency frequency) override;
    void setLanguagePreference(const QString& preference) override;
    void relaunchForLanguage() override;
    void toggleSound() override;
    void toggleLoginItem() override;
    void playClick(ClickTone tone) override;
    void measureLocalData() override;
    void requestCleanup(const QString& performer) override;
    void clearLocalData() override;
    void showNotice(const QString& text) override;

    // The same in the model's own types.
    void showNotice(std::string text);
    void selectPerformer(const std::string& performer);
    void requestCleanup(std::optional<Performer> performer);
    void setLanguagePreference(LanguagePreference preference);
    bool isPerformerInUse(const std::string& performer) const;
    QImage portrait(const Performer& performer);
    QImage pickerPortrait(const Performer& performer);

private:
    explicit PellowmarModel(ModelStart inputs);

    // Starts decoding the pictures the home page shows first: the draft's
    // scenes and its performer's portrait.
    void prepareShownPictures();
    // How a scene picture and a portrait are made on a content worker.
    std::function<QImage()> sceneDecoding(std::int64_t scene) const;
    std::function<QImage()> portraitDecoding(const Performer& performer) const;

    // Assigning the draft stores it and runs the change handling.
    void assignDraft(DesktopDraft draft);
    void draftDidChange(const DesktopDraft& old);
    // Assigning `occluded` holds or releases the activity of covered widgets.
    void setOccluded(bool occluded);
    void scheduleNoticeClear(const std::string& text);

    // Performer loading.
    std::optional<Performer> listedPerformer(const std::string& id) const;
    Performer currentPerformerValue() const;
    void applyPerformer(const Performer& performer);
    QCoro::Task<> loadPerformer(Performer performer, Flow flow);
    void performerLoadFailed(const Flow& flow, const std::exception& error, bool refused);

    // Local data.
    QCoro::Task<> measure(Flow flow);
    QCoro::Task<> clear(std::optional<Performer> target, bool stopsStage, std::vector<FlowTask> awaited,
        CancellationToken token);
    QCoro::Task<> removeLocalData(std::optional<Performer> target, CancellationToken token);

    void setFrequencyAndRest(Frequency frequency);
    void writeBool(std::string_view key, bool value);
    // Reads the desktop's reduce-motion setting on a worker (the desktop may
    // answer only through another process) and applies it when it comes; a
    // newer reading supersedes an older one.
    void readReduceMotion();

    // The locate run and the stage placement (model-locate.cpp,
    // model-following.cpp).
    struct LocateRun;
    QCoro::Task<> runLocate(LocateRun run);
    QCoro::Task<std::vector<WidgetReceipt>> pollReceipts(const LocateRun& run, const PublishedDesktop& publication,
        const std::vector<TileMatch>& tiles);
    // The receipts of the publication whose widgets drew the live content
    // version's pictures: one of an older version's picture is not taken for
    // the scene's.
    std::vector<WidgetReceipt> liveReceipts(const PublishedDesktop& publication) const;
    void endFailedRun(const LocateRun& run, std::exception_ptr error);
    void applyScanProgress(const Flow& flow, const CancellationToken& token, const GalleryScanProgress& progress,
        bool scenes, const std::set<int>& expected);
    void completeLocate(LocateKind kind, const PublishedDesktop& publication);
    void handleFlowFailure(LocateKind kind, std::exception_ptr error);
    void scheduleLaunchRetry();
    void retryLaunchLocate();
    void placeStage(const PublishedDesktop& publication, const GalleryGrid& grid, std::uint32_t display);
    // Lays the overlay panel, made on first use, with its top-left corner at
    // `origin` and the size of the stage.
    void makeOverlayPanel(Point origin);
    // The panel could not draw the stage and hid it, or can again: the stage
    // pauses, or plays on where nothing else holds it.
    void overlayDrawingChanged();
    // The published grid's fit of these tiles, in the published order; none
    // when they no longer make that grid.
    std::optional<GalleryGrid> fitPublished(const std::vector<TileMatch>& tiles) const;
    // Whether a display holds the grid's frame whole: the bound one, or else
    // another, which becomes the bound one. Always true without an overlay.
    bool holdsGrid(const Rect& frame);
    void applyDraft();
    void startFollowing();
    void armFollowTimer();
    // A one-shot timer of the model's clock that runs `step` on the model
    // while it exists.
    std::unique_ptr<StageTimer> scheduleStep(double seconds, void (PellowmarModel::*step)());
    void followTimerFired();
    void requireRelocation(const GalleryAlignmentError& error);
    void awaitReplacedWidgets(const std::set<std::uint32_t>& shown, double now);
    // Covered now: the stage is occluded, or a check failed on the cover.
    bool widgetsCovered() const;
    // Watches the widgets a check found covered, at the pace of following,
    // and runs the check again once they are uncovered.
    void checkAgainWhenUncovered(std::vector<TileMatch> tiles, LocateKind kind);
    void armCheckAfterCover();
    void checkAfterCoverTick();
    void stopCheckAfterCover();
    QCoro::Task<> checkInventory(PublishedDesktop publication, GalleryGrid grid, CancellationToken token);

    SharedStore store_;
    std::shared_ptr<Defaults> defaults_;
    SystemServices services_;
    ContentLibrary* library_ = nullptr;
    std::shared_ptr<ContentHooks> content_;
    std::shared_ptr<AccountHooks> account_;
    std::shared_ptr<ClickSounds> feedback_;
    std::shared_ptr<StageClock> clock_;
    std::shared_ptr<UpdaterHooks> updater_;
    std::function<QCoro::Task<>()> stopContentUpdates_;
    std::function<void()> relaunchForLanguage_;
    std::function<void()> bringWindowToFront_;

    std::shared_ptr<const SceneAssets> assets_;
    BrandArtwork brand_;
    std::map<std::string, HeroMaterials> cast_;
    // Shared with the overlay panel's view, which is released first.
    std::shared_ptr<StagePlayer> desktop_;
    std::unique_ptr<OverlayPanel> overlay_;
    DesktopComposition starting_;
    bool automaticUpgradeReplacement_ = false;
    // The page the account page returns to.
    AppPage accountOrigin_ = AppPage::Desktop;
    LanguagePreference activeLanguagePreference_ = LanguagePreference::system;

    // Timers of the notice and the slot highlight.
    std::unique_ptr<StageTimer> noticeTimer_;
    std::unique_ptr<StageTimer> highlightTimer_;

    // Flows. A flow's result counts only while its identity is current.
    FlowSlot performerRequest_;
    FlowTask performerTask_;
    FlowSlot operation_;
    FlowTask task_;
    FlowSlot measurement_;
    FlowTask localDataTask_;
    FlowSlot motionReading_;
    FlowTask inventoryTask_;
    FlowTask retryTimer_;

    // Held while the widgets are covered.
    bool coverWatch_ = false;

    // Launch retries since the last placement.
    int retries_ = 0;
    // The revision whose geometry the stage player last received.
    std::optional<Uuid> stageRevision_;
    std::optional<std::uint32_t> displayID_;
    std::set<std::uint32_t> hostWindows_;
    double stableSince_ = 0;
    double lastInventoryCheck_ = 0;
    std::unique_ptr<StageTimer> followTimer_;
    double followInterval_ = 0;

    // Where the stage was bound by the last locate run.
    std::vector<TileMatch> bindings_;
    std::optional<std::vector<TileMatch>> pendingFrames_;
    // The host windows seen while the bound ones are gone, until they stand
    // still.
    std::optional<std::set<std::uint32_t>> pendingHostWindows_;
    std::optional<LocateKind> pendingKind_;
    bool systemActive_ = true;
    // A check that failed because windows covered the widgets, without a
    // stage to follow meanwhile: the widgets found under the cover and the
    // kind of check to run again once they are uncovered.
    struct CheckAfterCover {
        std::vector<TileMatch> tiles;
        LocateKind kind;
    };
    std::optional<CheckAfterCover> checkAfterCover_;
    std::unique_ptr<StageTimer> checkAfterCoverTimer_;

    // Portraits at the size the views draw them at, in this display scale.
    double displayScale_ = 1;
    std::map<std::string, QImage> portraits_;
    std::map<std::string, QImage> pickerPortraits_;
    // The scene pictures and portraits being decoded for the views.
    std::unique_ptr<ViewPictures> pictures_;

};

} // namespace pellowmar
