#pragma once
// The application model as the views see it: every field a view reads is a
// property with a change signal, every question that takes an argument is an
// invokable whose QML binding also reads `revision`, and every action is an
// invokable. `PellowmarModel` is the real model; the recording fake of the view
// tests derives from this class too, so both answer exactly one declaration.
//
// The surface keeps the state the views read (ModelState) and announces every
// change of it: the setter of a field emits the field's signal and raises
// `revision`. Questions the model answers from more than that state (its cast,
// its assets, the process's performer directory) are virtual; pure formatting
// of the state is answered here, once, for both.
#include "model/app-enums.h"
#include "model/locate-kind.h"
#include "model/model-records.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QImage;

namespace pellowmar {

class Date;
struct ContentCatalog;
struct DesktopComposition;
struct DesktopDraft;
struct FlowFailure;
struct LocalDataUsage;
struct ModelState;
struct Performer;
struct PublishedDesktop;
class LanguagePreference;
class UILanguage;

class PellowmarModelSurface : public QObject {
    Q_OBJECT

    // Raised on every change of anything the model shows; bindings of
    // invokable questions read it so that they are asked again.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    // Raised whenever a picture the views show has been decoded. An image
    // source names its picture's generation (scenePictureGeneration,
    // portraitGeneration) and reads this in its binding, so that only the
    // views whose picture came ask for it again.
    Q_PROPERTY(int pictureRevision READ pictureRevision NOTIFY picturesChanged)

    // Navigation and transient interface state. Views write `dialog`,
    // `settingsCategory`, `frequencyMenu`, `accountReturnFocus` and
    // `languageRestartPrompt` directly; everything else changes through the
    // actions below.
    Q_PROPERTY(pellowmar::AppEnums::AppPage page READ page NOTIFY pageChanged)
    Q_PROPERTY(QVariant dialog READ dialog WRITE setDialogValue NOTIFY dialogChanged) // AppDialog or undefined
    Q_PROPERTY(pellowmar::AppEnums::SettingsCategory settingsCategory READ settingsCategory WRITE setSettingsCategory
            NOTIFY settingsCategoryChanged)
    Q_PROPERTY(bool frequencyMenu READ frequencyMenu WRITE setFrequencyMenu NOTIFY frequencyMenuChanged)
    Q_PROPERTY(QVariant accountReturnFocus READ accountReturnFocus WRITE setAccountReturnFocusValue
            NOTIFY accountReturnFocusChanged) // AppPage or undefined
    Q_PROPERTY(int pickerSlot READ pickerSlot NOTIFY pickerSlotChanged)
    Q_PROPERTY(QVariant pickerPerformer READ pickerPerformer NOTIFY pickerPerformerChanged) // PerformerRecord
    Q_PROPERTY(QVariant highlightedSlot READ highlightedSlot NOTIFY highlightedSlotChanged) // int
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged) // empty: none
    Q_PROPERTY(QString inlineStatus READ inlineStatus NOTIFY inlineStatusChanged) // empty: none

    // Content and performer loading.
    Q_PROPERTY(QVariantList performers READ performers NOTIFY performersChanged) // PerformerRecords
    Q_PROPERTY(QVariantList awaitingUpdate READ awaitingUpdate NOTIFY awaitingUpdateChanged) // PerformerRecords
    Q_PROPERTY(QVariant loadingPerformer READ loadingPerformer NOTIFY loadingPerformerChanged) // PerformerRecord
    Q_PROPERTY(double performerProgress READ performerProgress NOTIFY performerProgressChanged)
    Q_PROPERTY(QString performerLoadError READ performerLoadError NOTIFY performerLoadErrorChanged) // empty: none

    // Arrangements.
    Q_PROPERTY(pellowmar::DraftRecord draft READ draft NOTIFY draftChanged)
    Q_PROPERTY(QVariant publication READ publication NOTIFY publicationChanged) // PublicationRecord
    Q_PROPERTY(QVariant pendingComposition READ pendingComposition NOTIFY pendingCompositionChanged) // CompositionRecord

    // Settings. Languages are their codes ("zh-Hans", "en", ...); the preference
    // is "system" or a code.
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString languagePreference READ languagePreference NOTIFY languagePreferenceChanged)
    Q_PROPERTY(bool languageRestartPrompt READ languageRestartPrompt WRITE setLanguageRestartPrompt
            NOTIFY languageRestartPromptChanged)
    Q_PROPERTY(bool soundOn READ soundOn NOTIFY soundOnChanged)
    Q_PROPERTY(pellowmar::AppEnums::Frequency frequency READ frequency NOTIFY frequencyChanged)
    Q_PROPERTY(bool live READ live NOTIFY liveChanged)
    Q_PROPERTY(bool loginEnabled READ loginEnabled NOTIFY loginEnabledChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    // Whether the desktop shows a system tray, where the app stays once its
    // window is closed.
    Q_PROPERTY(bool systemTrayAvailable READ systemTrayAvailable NOTIFY systemTrayAvailableChanged)

    // Local data.
    Q_PROPERTY(QVariant localDataUsage READ localDataUsage NOTIFY localDataUsageChanged) // LocalDataUsageRecord
    Q_PROPERTY(QString localDataError READ localDataError NOTIFY localDataErrorChanged) // empty: none
    Q_PROPERTY(bool measuringLocalData READ measuringLocalData NOTIFY measuringLocalDataChanged)
    Q_PROPERTY(QVariant cleanupPerformer READ cleanupPerformer NOTIFY cleanupPerformerChanged) // PerformerRecord
    Q_PROPERTY(bool clearingData READ clearingData NOTIFY clearingDataChanged)

    // Detection, stage and following.
    Q_PROPERTY(bool permission READ permission NOTIFY permissionChanged)
    Q_PROPERTY(bool permissionDenied READ permissionDenied NOTIFY permissionDeniedChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool located READ located NOTIFY locatedChanged)
    Q_PROPERTY(bool resting READ resting NOTIFY restingChanged)
    Q_PROPERTY(bool moving READ moving NOTIFY movingChanged)
    Q_PROPERTY(bool occluded READ occluded NOTIFY occludedChanged)
    Q_PROPERTY(bool overlayFailed READ overlayFailed NOTIFY overlayFailedChanged)
    Q_PROPERTY(bool needsRelocation READ needsRelocation NOTIFY needsRelocationChanged)
    Q_PROPERTY(bool layoutReviewRequired READ layoutReviewRequired NOTIFY layoutReviewRequiredChanged)
    Q_PROPERTY(QVariant failure READ failure NOTIFY failureChanged) // FlowFailureRecord
    Q_PROPERTY(int readCount READ readCount NOTIFY readCountChanged)
    Q_PROPERTY(pellowmar::AppEnums::DetectionStep detectionStep READ detectionStep NOTIFY detectionStepChanged)
    Q_PROPERTY(int detectionTotal READ detectionTotal NOTIFY detectionTotalChanged)
    Q_PROPERTY(QVariantList detectionIdentities READ detectionIdentities NOTIFY detectionIdentitiesChanged)
    Q_PROPERTY(QVariantList identifiedSlots READ identifiedSlots NOTIFY identifiedSlotsChanged)
    Q_PROPERTY(QVariantList confirmedScenes READ confirmedScenes NOTIFY confirmedScenesChanged)
    Q_PROPERTY(pellowmar::LocateKind lastKind READ lastKind NOTIFY lastKindChanged)

    // Objects of other subsystems that views bind to directly.
    Q_PROPERTY(QObject* account READ accountObject NOTIFY accountObjectChanged)
    Q_PROPERTY(QObject* appUpdater READ appUpdaterObject NOTIFY appUpdaterObjectChanged)
    Q_PROPERTY(bool hasContentLibrary READ hasContentLibrary NOTIFY revisionChanged)

    // Questions without arguments, asked again on every change.
    Q_PROPERTY(QVariant currentPerformer READ currentPerformer NOTIFY revisionChanged) // PerformerRecord
    Q_PROPERTY(bool currentPerformerUnavailable READ currentPerformerUnavailable NOTIFY revisionChanged)
    Q_PROPERTY(bool currentPerformerHasStory READ currentPerformerHasStory NOTIFY revisionChanged)
    Q_PROPERTY(bool sceneFilesReady READ sceneFilesReady NOTIFY revisionChanged)
    Q_PROPERTY(bool hasUnappliedChanges READ hasUnappliedChanges NOTIFY revisionChanged)
    Q_PROPERTY(bool layoutChangePending READ layoutChangePending NOTIFY revisionChanged)
    Q_PROPERTY(bool canApply READ canApply NOTIFY revisionChanged)
    Q_PROPERTY(bool canStartApply READ canStartApply NOTIFY revisionChanged)
    Q_PROPERTY(QString applyHint READ applyHint NOTIFY revisionChanged)
    Q_PROPERTY(bool languageRestartNeeded READ languageRestartNeeded NOTIFY revisionChanged)
    Q_PROPERTY(QVariantList availableLayouts READ availableLayouts NOTIFY revisionChanged) // GridSizeRecords
    Q_PROPERTY(pellowmar::GridSizeRecord placementGrid READ placementGrid NOTIFY revisionChanged)
    Q_PROPERTY(QString detectionStatusText READ detectionStatusText NOTIFY revisionChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY revisionChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY revisionChanged)
    // A source text: views look it up.
    Q_PROPERTY(QString playToggleTitle READ playToggleTitle NOTIFY revisionChanged)

public:
    explicit PellowmarModelSurface(QObject* parent = nullptr);
    ~PellowmarModelSurface() override;

    // The state in the model's own types, for C++ callers (the shell, tests).
    const ModelState& state() const { return *state_; }

    int revision() const { return revision_; }
    int pictureRevision() const { return pictureRevision_; }

    AppPage page() const;
    QVariant dialog() const;
    void setDialogValue(const QVariant& value);
    std::optional<AppDialog> currentDialog() const;
    void setDialog(std::optional<AppDialog> dialog);
    SettingsCategory settingsCategory() const;
    void setSettingsCategory(SettingsCategory category);
    bool frequencyMenu() const;
    void setFrequencyMenu(bool open);
    QVariant accountReturnFocus() const;
    void setAccountReturnFocusValue(const QVariant& value);
    void setAccountReturnFocus(std::optional<AppPage> page);
    int pickerSlot() const;
    QVariant pickerPerformer() const;
    QVariant highlightedSlot() const;
    QString notice() const;
    QString inlineStatus() const;

    QVariantList performers() const;
    QVariantList awaitingUpdate() const;
    QVariant loadingPerformer() const;
    double performerProgress() const;
    QString performerLoadError() const;

    DraftRecord draft() const;
    QVariant publication() const;
    QVariant pendingComposition() const;

    QString language() const;
    QString languagePreference() const;
    bool languageRestartPrompt() const;
    void setLanguageRestartPrompt(bool prompt);
    bool soundOn() const;
    Frequency frequency() const;
    bool live() const;
    bool loginEnabled() const;
    bool reduceMotion() const;
    bool systemTrayAvailable() const;

    QVariant localDataUsage() const;
    QString localDataError() const;
    bool measuringLocalData() const;
    QVariant cleanupPerformer() const;
    bool clearingData() const;

    bool permission() const;
    bool permissionDenied() const;
    bool busy() const;
    bool located() const;
    bool resting() const;
    bool moving() const;
    bool occluded() const;
    bool overlayFailed() const;
    bool needsRelocation() const;
    bool layoutReviewRequired() const;
    QVariant failure() const;
    int readCount() const;
    DetectionStep detectionStep() const;
    int detectionTotal() const;
    QVariantList detectionIdentities() const;
    QVariantList identifiedSlots() const;
    QVariantList confirmedScenes() const;
    LocateKind lastKind() const;

    virtual QObject* accountObject() const = 0;
    virtual QObject* appUpdaterObject() const = 0;
    virtual bool hasContentLibrary() const = 0;

    // Questions the model answers from more than the shown state.
    virtual QVariant currentPerformer() const = 0;
    virtual bool currentPerformerUnavailable() const = 0;
    virtual bool currentPerformerHasStory() const = 0;
    virtual bool sceneFilesReady() const = 0;
    virtual bool hasUnappliedChanges() const = 0;
    virtual bool layoutChangePending() const = 0;
    virtual bool canApply() const = 0;
    virtual bool canStartApply() const = 0;
    virtual QString applyHint() const = 0;
    virtual bool languageRestartNeeded() const = 0;
    virtual QVariantList availableLayouts() const = 0;
    virtual GridSizeRecord placementGrid() const = 0;
    // When the next round starts while the performer rests; none otherwise.
    virtual std::optional<Date> nextRoundDate() const = 0;

    // Texts of the shown state, in the model's language.
    QString detectionStatusText() const;
    QString statusTitle() const;
    QString statusLine() const;
    QString playToggleTitle() const;

    // Questions with arguments.
    Q_INVOKABLE virtual bool canPlace(qint64 scene) const = 0;
    Q_INVOKABLE virtual bool isPerformerInUse(const QString& performer) const = 0;
    Q_INVOKABLE virtual bool performerSupports(const QString& performer, int rows, int columns) const = 0;
    // The picker's search: the query matches the performer's names, id or
    // aliases (folded, transliterated).
    Q_INVOKABLE virtual bool performerMatches(const QString& performer, const QString& query) const = 0;
    Q_INVOKABLE virtual bool hasSceneImage(qint64 scene) const = 0;
    // Pictures, for the views' image providers (C++ only: QML shows images
    // through a provider). The portrait queries always answer an image; the
    // background is null for a scene without a picture. None of them decodes
    // on the caller's thread: a picture not decoded yet is answered clear
    // (transparent) while it is being decoded, and its generation changes
    // when it is ready.
    Q_INVOKABLE virtual int scenePictureGeneration(qint64 scene) const = 0;
    Q_INVOKABLE virtual int portraitGeneration(const QString& performer) const = 0;
    virtual QImage sceneBackground(qint64 scene) const = 0;
    virtual QImage portrait(const QString& performer) = 0;
    virtual QImage pickerPortrait(const QString& performer) = 0;
    virtual QImage brandImage(BrandImage image) const = 0;

    // Questions answered from the shown state alone.
    Q_INVOKABLE bool catalogContains(qint64 scene) const;
    Q_INVOKABLE QVariant scene(qint64 scene) const; // SceneRecord or undefined
    // The performer's scenes that the catalog holds, in its order.
    Q_INVOKABLE QVariantList scenes(const QString& performer) const;
    Q_INVOKABLE int detectionCount(pellowmar::AppEnums::DetectionStep step) const;
    Q_INVOKABLE QString gridSizeLabel(int rows, int columns) const;
    Q_INVOKABLE QString filledLabel(int filled, int total) const;
    Q_INVOKABLE QString frequencyNotice(pellowmar::AppEnums::Frequency frequency) const;

    // Actions. Each checks its own preconditions and reports its outcome
    // through the fields above.
    Q_INVOKABLE virtual void openPage(pellowmar::AppEnums::AppPage page) = 0;
    Q_INVOKABLE virtual void leaveSecondaryPage() = 0;
    Q_INVOKABLE virtual bool goBack() = 0;
    Q_INVOKABLE virtual void closeDialog() = 0;
    Q_INVOKABLE virtual void showPlacementGuide() = 0;
    Q_INVOKABLE virtual void refreshSystemState() = 0;
    Q_INVOKABLE virtual void refreshScreenCapturePermission() = 0;

    Q_INVOKABLE virtual void openPerformerPicker() = 0;
    Q_INVOKABLE virtual void selectPerformer(const QString& performer) = 0;
    Q_INVOKABLE virtual void confirmPickedPerformer() = 0;
    Q_INVOKABLE virtual void noticePerformerNeedsUpdate() = 0;
    Q_INVOKABLE virtual void loadCurrentPerformerIfNeeded() = 0;
    Q_INVOKABLE virtual void cancelPerformerLoad() = 0;

    Q_INVOKABLE virtual void selectLayout(int rows, int columns) = 0;
    Q_INVOKABLE virtual void revertDraft() = 0;
    // Whether the scene picker opened.
    Q_INVOKABLE virtual bool openScenePicker(int cell) = 0;
    Q_INVOKABLE virtual void chooseScene(qint64 scene) = 0;
    // Whether the draft changed.
    Q_INVOKABLE virtual bool swapScenes(int from, int to) = 0;
    Q_INVOKABLE virtual void highlight(int cell) = 0;

    Q_INVOKABLE virtual void apply() = 0;
    Q_INVOKABLE virtual void placementDone() = 0;
    // Shows the widget gallery for the arrangement being placed.
    Q_INVOKABLE virtual void openWidgetGallery() = 0;
    Q_INVOKABLE virtual void continueAfterPermission() = 0;
    Q_INVOKABLE virtual void setLive(bool on) = 0;
    // `returnPage` counts only for a relocation.
    Q_INVOKABLE virtual void locate(pellowmar::AppEnums::LocateReason reason,
        pellowmar::AppEnums::AppPage returnPage = pellowmar::AppEnums::AppPage::Desktop)
        = 0;
    Q_INVOKABLE virtual void relocate() = 0;
    Q_INVOKABLE virtual void cancelLocate() = 0;

    Q_INVOKABLE virtual void setFrequency(pellowmar::AppEnums::Frequency frequency) = 0;
    // "system" or a language code; anything else is ignored.
    Q_INVOKABLE virtual void setLanguagePreference(const QString& preference) = 0;
    Q_INVOKABLE virtual void relaunchForLanguage() = 0;
    Q_INVOKABLE virtual void toggleSound() = 0;
    Q_INVOKABLE virtual void toggleLoginItem() = 0;
    Q_INVOKABLE virtual void playClick(pellowmar::AppEnums::ClickTone tone) = 0;

    Q_INVOKABLE virtual void measureLocalData() = 0;
    // An empty id asks to clear everything.
    Q_INVOKABLE virtual void requestCleanup(const QString& performer) = 0;
    Q_INVOKABLE virtual void clearLocalData() = 0;

    Q_INVOKABLE virtual void showNotice(const QString& text) = 0;

signals:
    // A notice to be read out by screen readers, with medium priority.
    void announcement(const QString& text);

    void revisionChanged();
    void picturesChanged();
    void pageChanged();
    void dialogChanged();
    void settingsCategoryChanged();
    void frequencyMenuChanged();
    void accountReturnFocusChanged();
    void pickerSlotChanged();
    void pickerPerformerChanged();
    void highlightedSlotChanged();
    void noticeChanged();
    void inlineStatusChanged();
    void performersChanged();
    void awaitingUpdateChanged();
    void loadingPerformerChanged();
    void performerProgressChanged();
    void performerLoadErrorChanged();
    void draftChanged();
    void publicationChanged();
    void pendingCompositionChanged();
    void languageChanged();
    void languagePreferenceChanged();
    void languageRestartPromptChanged();
    void soundOnChanged();
    void frequencyChanged();
    void liveChanged();
    void loginEnabledChanged();
    void reduceMotionChanged();
    void systemTrayAvailableChanged();
    void localDataUsageChanged();
    void localDataErrorChanged();
    void measuringLocalDataChanged();
    void cleanupPerformerChanged();
    void clearingDataChanged();
    void permissionChanged();
    void permissionDeniedChanged();
    void busyChanged();
    void locatedChanged();
    void restingChanged();
    void movingChanged();
    void occludedChanged();
    void overlayFailedChanged();
    void needsRelocationChanged();
    void layoutReviewRequiredChanged();
    void failureChanged();
    void readCountChanged();
    void detectionStepChanged();
    void detectionTotalChanged();
    void detectionIdentitiesChanged();
    void identifiedSlotsChanged();
    void confirmedScenesChanged();
    void lastKindChanged();
    void accountObjectChanged();
    void appUpdaterObjectChanged();

protected:
    // Raises `revision`: for changes of what the questions read beyond the
    // shown state (the cast, a running load). Every setter below does it too.
    void touch();
    // Raises `pictureRevision`: a picture was decoded.
    void touchPictures();

    // The setters of the shown state. Each stores the value and, when it
    // differs, emits the field's signal and raises `revision`.
    void setPage(AppPage page);
    void setPickerSlot(int cell);
    void setPickerPerformer(std::optional<Performer> performer);
    void setHighlightedSlot(std::optional<int> cell);
    void setNotice(std::optional<std::string> text);
    void setInlineStatus(std::optional<std::string> text);
    void setCatalog(ContentCatalog catalog);
    void setPerformers(std::vector<Performer> performers);
    void setAwaitingUpdate(std::vector<Performer> performers);
    void setLoadingPerformer(std::optional<Performer> performer);
    void setPerformerProgress(double progress);
    void setPerformerLoadError(std::optional<std::string> text);
    void setDraft(DesktopDraft draft);
    void setPublication(std::optional<PublishedDesktop> publication);
    void setPendingComposition(std::optional<DesktopComposition> composition);
    void setLanguage(UILanguage language);
    void setLanguagePreferenceValue(LanguagePreference preference);
    void setSoundOn(bool on);
    void setFrequencyValue(Frequency frequency);
    void setLiveValue(bool on);
    void setLoginEnabled(bool enabled);
    void setReduceMotion(bool on);
    void setSystemTrayAvailable(bool available);
    void setLocalDataUsage(std::optional<LocalDataUsage> usage);
    void setLocalDataError(std::optional<std::string> text);
    void setMeasuringLocalData(bool measuring);
    void setCleanupPerformer(std::optional<Performer> performer);
    void setClearingData(bool clearing);
    void setPermission(bool allowed);
    void setPermissionDenied(bool denied);
    void setBusy(bool busy);
    void setLocated(bool located);
    void setResting(bool resting);
    void setMoving(bool moving);
    void setOccludedValue(bool occluded);
    void setOverlayFailed(bool failed);
    void setNeedsRelocation(bool needed);
    void setLayoutReviewRequired(bool required);
    void setFailure(std::optional<FlowFailure> failure);
    void setReadCount(int count);
    void setDetectionStep(DetectionStep step);
    void setDetectionTotal(int total);
    void setDetectionIdentities(std::vector<int> slotList);
    void setIdentifiedSlots(std::set<int> slotList);
    void setConfirmedScenes(std::set<int> slotList);
    void setLastKind(LocateKind kind);

private:
    std::unique_ptr<ModelState> state_;
    int revision_ = 0;
    int pictureRevision_ = 0;
};

} // namespace pellowmar
