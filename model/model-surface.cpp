/*
 * Keeps the one ModelState the views read and exposes it to Qt: optional values and enums cross as
 * QVariant (an int, or invalid for none), strings as QString, and records through the conversions.
 * Most setters go through assign, which writes only when the value differs; a change emits that
 * field's own signal and then touch, which bumps revision_ and emits revisionChanged. Performer
 * lists always announce, and the catalog announces only through touch. Status texts and detection
 * progress are not stored: they are recomputed from several fields on each read, so they follow
 * every announced change.
 */
#include "model/model-surface.h"

#include "base/date.h"
#include "content/performer-directory.h"
#include "detection/gallery-alignment-error.h"
#include "model/model-state.h"
#include "model/model-texts.h"
#include "model/record-conversions.h"
#include "text/copy.h"
#include "text/grid-size-label.h"

#include <QDateTime>
#include <QImage>
#include <QLocale>

#include <algorithm>

namespace pellowmar {

namespace {

// Uses the field type's == to decide what counts as a change and reports whether it wrote; setting
// highlightedSlot to 3 twice writes and announces only once.
template <class T, class U>
bool assign(T& field, U&& value)
{
    if (field == value)
        return false;
    field = std::forward<U>(value);
    return true;
}

// Works for both vectors and sets; a set yields its values in ascending order.
template <class Range>
QVariantList numberList(const Range& values)
{
    QVariantList list;
    for (const auto value : values)
        list.push_back(QVariant::fromValue(value));
    return list;
}

// Searches the same three lists in the same order as chooseScene and returns the first scene with
// the id, or nullptr when none has it.
const WorldScene* findScene(const ContentCatalog& catalog, std::int64_t id)
{
    for (const auto* list : {&catalog.scenes, &catalog.storyScenes, &catalog.performerScenes}) {
        const auto found = std::find_if(list->begin(), list->end(), [id](const WorldScene& scene) { return scene.id == id; });
        if (found != list->end())
            return &*found;
    }
    return nullptr;
}

// An invalid or null variant, or one that does not convert to int, gives nullopt; any other number
// is cast to the enum as it stands, so 2 gives the value 2.
template <class Enum>
std::optional<Enum> enumFromVariant(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<Enum>(number);
}

// The inverse of enumFromVariant: nullopt becomes an invalid QVariant and a value becomes its int.
template <class Enum>
QVariant variantOf(const std::optional<Enum>& value)
{
    return value ? QVariant::fromValue(static_cast<int>(*value)) : QVariant();
}

// Sets the state field and announces it when it changed.
#define PELLOWMAR_SURFACE_SET(field, value, signal) \
    do {                                            \
        if (assign(state_->field, value)) {         \
            emit signal();                          \
            touch();                                \
        }                                           \
    } while (false)

} // namespace

// A default-made ModelState is the starting point: desktop page, system language preference, zh
// language, sound on, loop frequency and no dialog.
PellowmarModelSurface::PellowmarModelSurface(QObject* parent)
    : QObject(parent)
    , state_(std::make_unique<ModelState>())
{
}

PellowmarModelSurface::~PellowmarModelSurface() = default;

// Runs after every announced field change, so revisionChanged fires once per change whichever
// field it was.
void PellowmarModelSurface::touch()
{
    ++revision_;
    emit revisionChanged();
}

// Pictures have their own counter and signal, and this does not call touch or bump revision_.
void PellowmarModelSurface::touchPictures()
{
    ++pictureRevision_;
    emit picturesChanged();
}

AppPage PellowmarModelSurface::page() const { return state_->page; }
QVariant PellowmarModelSurface::dialog() const { return variantOf(state_->dialog); }
// Entry point for the views: an invalid, null or non-numeric value closes the dialog.
void PellowmarModelSurface::setDialogValue(const QVariant& value) { setDialog(enumFromVariant<AppDialog>(value)); }
std::optional<AppDialog> PellowmarModelSurface::currentDialog() const { return state_->dialog; }
void PellowmarModelSurface::setDialog(std::optional<AppDialog> dialog) { PELLOWMAR_SURFACE_SET(dialog, dialog, dialogChanged); }
SettingsCategory PellowmarModelSurface::settingsCategory() const { return state_->settingsCategory; }
void PellowmarModelSurface::setSettingsCategory(SettingsCategory category)
{
    PELLOWMAR_SURFACE_SET(settingsCategory, category, settingsCategoryChanged);
}
bool PellowmarModelSurface::frequencyMenu() const { return state_->frequencyMenu; }
void PellowmarModelSurface::setFrequencyMenu(bool open) { PELLOWMAR_SURFACE_SET(frequencyMenu, open, frequencyMenuChanged); }
QVariant PellowmarModelSurface::accountReturnFocus() const { return variantOf(state_->accountReturnFocus); }
void PellowmarModelSurface::setAccountReturnFocusValue(const QVariant& value)
{
    setAccountReturnFocus(enumFromVariant<AppPage>(value));
}
void PellowmarModelSurface::setAccountReturnFocus(std::optional<AppPage> page)
{
    PELLOWMAR_SURFACE_SET(accountReturnFocus, page, accountReturnFocusChanged);
}
int PellowmarModelSurface::pickerSlot() const { return state_->pickerSlot; }
QVariant PellowmarModelSurface::pickerPerformer() const { return recordValue(state_->pickerPerformer); }
// An invalid QVariant means no cell is highlighted; highlight in the model sets a cell and its
// timer clears it back to none.
QVariant PellowmarModelSurface::highlightedSlot() const
{
    return state_->highlightedSlot ? QVariant(*state_->highlightedSlot) : QVariant();
}
QString PellowmarModelSurface::notice() const { return qtText(state_->notice); }
QString PellowmarModelSurface::inlineStatus() const { return qtText(state_->inlineStatus); }

QVariantList PellowmarModelSurface::performers() const { return toRecords(state_->performers); }
QVariantList PellowmarModelSurface::awaitingUpdate() const { return toRecords(state_->awaitingUpdate); }
QVariant PellowmarModelSurface::loadingPerformer() const { return recordValue(state_->loadingPerformer); }
double PellowmarModelSurface::performerProgress() const { return state_->performerProgress; }
QString PellowmarModelSurface::performerLoadError() const { return qtText(state_->performerLoadError); }

DraftRecord PellowmarModelSurface::draft() const { return toRecord(state_->draft); }
QVariant PellowmarModelSurface::publication() const { return recordValue(state_->publication); }
QVariant PellowmarModelSurface::pendingComposition() const { return recordValue(state_->pendingComposition); }

QString PellowmarModelSurface::language() const { return qtText(state_->language.rawValue()); }
QString PellowmarModelSurface::languagePreference() const { return qtText(state_->languagePreference.rawValue()); }
bool PellowmarModelSurface::languageRestartPrompt() const { return state_->languageRestartPrompt; }
void PellowmarModelSurface::setLanguageRestartPrompt(bool prompt)
{
    PELLOWMAR_SURFACE_SET(languageRestartPrompt, prompt, languageRestartPromptChanged);
}
bool PellowmarModelSurface::soundOn() const { return state_->soundOn; }
Frequency PellowmarModelSurface::frequency() const { return state_->frequency; }
bool PellowmarModelSurface::live() const { return state_->live; }
bool PellowmarModelSurface::loginEnabled() const { return state_->loginEnabled; }
bool PellowmarModelSurface::reduceMotion() const { return state_->reduceMotion; }
bool PellowmarModelSurface::systemTrayAvailable() const { return state_->systemTrayAvailable; }

QVariant PellowmarModelSurface::localDataUsage() const { return recordValue(state_->localDataUsage); }
QString PellowmarModelSurface::localDataError() const { return qtText(state_->localDataError); }
bool PellowmarModelSurface::measuringLocalData() const { return state_->measuringLocalData; }
QVariant PellowmarModelSurface::cleanupPerformer() const { return recordValue(state_->cleanupPerformer); }
bool PellowmarModelSurface::clearingData() const { return state_->clearingData; }

bool PellowmarModelSurface::permission() const { return state_->permission; }
bool PellowmarModelSurface::permissionDenied() const { return state_->permissionDenied; }
bool PellowmarModelSurface::busy() const { return state_->busy; }
bool PellowmarModelSurface::located() const { return state_->located; }
bool PellowmarModelSurface::resting() const { return state_->resting; }
bool PellowmarModelSurface::moving() const { return state_->moving; }
bool PellowmarModelSurface::occluded() const { return state_->occluded; }
bool PellowmarModelSurface::overlayFailed() const { return state_->overlayFailed; }
bool PellowmarModelSurface::needsRelocation() const { return state_->needsRelocation; }
bool PellowmarModelSurface::layoutReviewRequired() const { return state_->layoutReviewRequired; }
QVariant PellowmarModelSurface::failure() const
{
    // Converted in the current language on each read, which is why setLanguage emits
    // failureChanged when a failure is shown.
    return state_->failure ? QVariant::fromValue(toRecord(*state_->failure, state_->language)) : QVariant();
}
int PellowmarModelSurface::readCount() const { return state_->readCount; }
DetectionStep PellowmarModelSurface::detectionStep() const { return state_->detectionStep; }
int PellowmarModelSurface::detectionTotal() const { return state_->detectionTotal; }
QVariantList PellowmarModelSurface::detectionIdentities() const { return numberList(state_->detectionIdentities); }
QVariantList PellowmarModelSurface::identifiedSlots() const { return numberList(state_->identifiedSlots); }
QVariantList PellowmarModelSurface::confirmedScenes() const { return numberList(state_->confirmedScenes); }
LocateKind PellowmarModelSurface::lastKind() const { return state_->lastKind; }

QString PellowmarModelSurface::detectionStatusText() const
{
    // titles is indexed by the step's numeric value, so its five entries must stay in the order of
    // DetectionStep's values.
    static constexpr std::string_view titles[] = {"检查小组件清单", "识别编号与排列", "等候小组件读取", "核对场景画面", "检测完成"};
    const DetectionStep step = state_->detectionStep;
    std::string text = Copy::text(titles[static_cast<int>(step)], state_->language);
    // Only the three middle steps show a count. During the receipts step, for example, a readCount
    // of 2 and a detectionTotal of 5 append " · 2 / 5" to the title.
    if (step == DetectionStep::Identities || step == DetectionStep::Receipts || step == DetectionStep::Scenes)
        text += " · " + std::to_string(detectionCount(step)) + " / " + std::to_string(state_->detectionTotal);
    return qtText(text);
}

QString PellowmarModelSurface::statusTitle() const
{
    const ModelState& s = *state_;
    std::string_view title = "pellowmar · 已暂停";
    // The performing or resting title needs play on, the widgets located, and no movement,
    // occlusion, overlay failure or pending layout review; anything else shows the paused title.
    if (s.live && s.located && !s.moving && !s.occluded && !s.overlayFailed && !s.layoutReviewRequired)
        title = s.resting ? "pellowmar · 休息中" : "pellowmar · 演出中";
    return qtText(Copy::text(title, s.language));
}

// The first matching condition wins, so the order decides which reason shows. For example,
// clearing data hides a busy detection, and a missing publication hides any failure.
QString PellowmarModelSurface::statusLine() const
{
    const ModelState& s = *state_;
    const auto text = [&](std::string_view source) { return qtText(Copy::text(source, s.language)); };
    if (s.clearingData)
        return text("正在清理本地数据…");
    if (s.busy)
        return detectionStatusText();
    if (!s.publication)
        return text("还没有布置小组件");
    if (s.layoutReviewRequired)
        return text("排列已更改，演出已暂停");
    if (s.failure) {
        // A gallery alignment failure brings its own title in the current language; any other
        // failure is told apart only by whether its kind is NotRead.
        if (const auto* alignment = std::get_if<GalleryAlignmentError>(&s.failure->reason))
            return qtText(alignment->title(s.language));
        return text(s.failure->kind() == FailureKind::NotRead ? "场景还未同步完成" : "小组件未就位，出演已暂停");
    }
    if (!s.live)
        return text("出演已暂停");
    if (s.occluded)
        return text("小组件被遮挡，出演已暂停");
    if (s.moving)
        return text("等你摆好，我就回来");
    if (s.overlayFailed)
        return text("桌面无法显示出演，出演已暂停");
    // A resting stage with a next round date shows the time of day; without a date it falls
    // through to the plain performing line.
    if (s.located && s.resting) {
        if (const auto date = nextRoundDate()) {
            // The date's Unix seconds become milliseconds for QDateTime, and the time is formatted
            // short, in local time, with the locale of the interface language.
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date->unixSeconds() * 1000.0));
            const QString time = QLocale(language()).toString(when.toLocalTime().time(), QLocale::ShortFormat);
            return qtText(restingStatusText(stdText(time), s.language));
        }
    }
    if (s.located)
        return text("出演正在桌面上演出");
    // Not located: with permission the widgets are reported not in place, and without it
    // permission is asked for.
    if (s.permission)
        return text("小组件未就位，出演已暂停");
    return text("需要屏幕录制权限");
}

QString PellowmarModelSurface::playToggleTitle() const
{
    // A pending layout review shows the paused label whatever live holds, matching setLive, which
    // refuses to play while a review is required.
    if (state_->layoutReviewRequired)
        return qtText("演出已暂停");
    return qtText(state_->live ? "暂停演出" : "继续演出");
}

bool PellowmarModelSurface::catalogContains(qint64 scene) const { return state_->catalog.contains(scene); }

QVariant PellowmarModelSurface::scene(qint64 scene) const
{
    // Scenes from all three catalog lists are found, and an unknown id gives an invalid QVariant.
    const WorldScene* found = findScene(state_->catalog, scene);
    return found ? QVariant::fromValue(toRecord(*found)) : QVariant();
}

// Looks the performer up in the state's list first and then in the directory, so a performer not
// offered can still list its scenes. It keeps the order of sceneIDs and drops ids missing from the
// catalog, owned by another performer or not valid. An unknown performer gives an empty list.
QVariantList PellowmarModelSurface::scenes(const QString& performer) const
{
    const std::string id = stdText(performer);
    const auto listed = std::find_if(state_->performers.begin(), state_->performers.end(),
        [&id](const Performer& candidate) { return candidate.id == id; });
    std::optional<Performer> known;
    if (listed != state_->performers.end())
        known = *listed;
    else
        known = PerformerDirectory::performer(id);
    QVariantList list;
    if (!known)
        return list;
    for (const std::int64_t sceneID : known->sceneIDs) {
        const WorldScene* found = findScene(state_->catalog, sceneID);
        if (found && found->performer == known->id && found->isValid())
            list.push_back(QVariant::fromValue(toRecord(*found)));
    }
    return list;
}

// Each step counts its own collection, and the complete step keeps showing the confirmed scenes. A
// value outside the listed steps gives 0.
int PellowmarModelSurface::detectionCount(DetectionStep step) const
{
    switch (step) {
    case DetectionStep::Inventory:
        return static_cast<int>(state_->detectionIdentities.size());
    case DetectionStep::Identities:
        return static_cast<int>(state_->identifiedSlots.size());
    case DetectionStep::Receipts:
        return state_->readCount;
    case DetectionStep::Scenes:
    case DetectionStep::Complete:
        return static_cast<int>(state_->confirmedScenes.size());
    }
    return 0;
}

QString PellowmarModelSurface::gridSizeLabel(int rows, int columns) const
{
    return qtText(pellowmar::gridSizeLabel(rows, columns, state_->language));
}

QString PellowmarModelSurface::filledLabel(int filled, int total) const
{
    return qtText(pellowmar::filledLabel(filled, total, state_->language));
}

QString PellowmarModelSurface::frequencyNotice(Frequency frequency) const
{
    return qtText(pellowmar::frequencyNotice(label(frequency), state_->language));
}

void PellowmarModelSurface::setPage(AppPage page) { PELLOWMAR_SURFACE_SET(page, page, pageChanged); }
void PellowmarModelSurface::setPickerSlot(int cell) { PELLOWMAR_SURFACE_SET(pickerSlot, cell, pickerSlotChanged); }
void PellowmarModelSurface::setPickerPerformer(std::optional<Performer> performer)
{
    PELLOWMAR_SURFACE_SET(pickerPerformer, std::move(performer), pickerPerformerChanged);
}
void PellowmarModelSurface::setHighlightedSlot(std::optional<int> cell)
{
    PELLOWMAR_SURFACE_SET(highlightedSlot, cell, highlightedSlotChanged);
}
void PellowmarModelSurface::setNotice(std::optional<std::string> text)
{
    PELLOWMAR_SURFACE_SET(notice, std::move(text), noticeChanged);
}
void PellowmarModelSurface::setInlineStatus(std::optional<std::string> text)
{
    PELLOWMAR_SURFACE_SET(inlineStatus, std::move(text), inlineStatusChanged);
}
// The catalog has no signal of its own, so only revisionChanged announces it.
void PellowmarModelSurface::setCatalog(ContentCatalog catalog)
{
    if (assign(state_->catalog, std::move(catalog)))
        touch();
}
// Emits even when the list is identical, unlike the assign-based setters.
void PellowmarModelSurface::setPerformers(std::vector<Performer> performers)
{
    // Performers compare by id; a list of the same ids with new details is
    // still a change for the views.
    state_->performers = std::move(performers);
    emit performersChanged();
    touch();
}
void PellowmarModelSurface::setAwaitingUpdate(std::vector<Performer> performers)
{
    state_->awaitingUpdate = std::move(performers);
    emit awaitingUpdateChanged();
    touch();
}
void PellowmarModelSurface::setLoadingPerformer(std::optional<Performer> performer)
{
    PELLOWMAR_SURFACE_SET(loadingPerformer, std::move(performer), loadingPerformerChanged);
}
void PellowmarModelSurface::setPerformerProgress(double progress)
{
    PELLOWMAR_SURFACE_SET(performerProgress, progress, performerProgressChanged);
}
void PellowmarModelSurface::setPerformerLoadError(std::optional<std::string> text)
{
    PELLOWMAR_SURFACE_SET(performerLoadError, std::move(text), performerLoadErrorChanged);
}
void PellowmarModelSurface::setDraft(DesktopDraft draft) { PELLOWMAR_SURFACE_SET(draft, std::move(draft), draftChanged); }
void PellowmarModelSurface::setPublication(std::optional<PublishedDesktop> publication)
{
    PELLOWMAR_SURFACE_SET(publication, std::move(publication), publicationChanged);
}
void PellowmarModelSurface::setPendingComposition(std::optional<DesktopComposition> composition)
{
    PELLOWMAR_SURFACE_SET(pendingComposition, std::move(composition), pendingCompositionChanged);
}
// Written out instead of using the macro, so a change can also emit failureChanged before touch.
void PellowmarModelSurface::setLanguage(UILanguage language)
{
    if (state_->language == language)
        return;
    state_->language = language;
    emit languageChanged();
    // Alignment titles and hints follow the language.
    if (state_->failure)
        emit failureChanged();
    touch();
}
// Equality is checked by hand, with the same effect as the macro: an unchanged preference emits
// nothing.
void PellowmarModelSurface::setLanguagePreferenceValue(LanguagePreference preference)
{
    if (state_->languagePreference == preference)
        return;
    state_->languagePreference = preference;
    emit languagePreferenceChanged();
    touch();
}
void PellowmarModelSurface::setSoundOn(bool on) { PELLOWMAR_SURFACE_SET(soundOn, on, soundOnChanged); }
void PellowmarModelSurface::setFrequencyValue(Frequency frequency)
{
    PELLOWMAR_SURFACE_SET(frequency, frequency, frequencyChanged);
}
void PellowmarModelSurface::setLiveValue(bool on) { PELLOWMAR_SURFACE_SET(live, on, liveChanged); }
void PellowmarModelSurface::setLoginEnabled(bool enabled) { PELLOWMAR_SURFACE_SET(loginEnabled, enabled, loginEnabledChanged); }
void PellowmarModelSurface::setReduceMotion(bool on) { PELLOWMAR_SURFACE_SET(reduceMotion, on, reduceMotionChanged); }
void PellowmarModelSurface::setSystemTrayAvailable(bool available)
{
    PELLOWMAR_SURFACE_SET(systemTrayAvailable, available, systemTrayAvailableChanged);
}
void PellowmarModelSurface::setLocalDataUsage(std::optional<LocalDataUsage> usage)
{
    PELLOWMAR_SURFACE_SET(localDataUsage, std::move(usage), localDataUsageChanged);
}
void PellowmarModelSurface::setLocalDataError(std::optional<std::string> text)
{
    PELLOWMAR_SURFACE_SET(localDataError, std::move(text), localDataErrorChanged);
}
void PellowmarModelSurface::setMeasuringLocalData(bool measuring)
{
    PELLOWMAR_SURFACE_SET(measuringLocalData, measuring, measuringLocalDataChanged);
}
void PellowmarModelSurface::setCleanupPerformer(std::optional<Performer> performer)
{
    PELLOWMAR_SURFACE_SET(cleanupPerformer, std::move(performer), cleanupPerformerChanged);
}
void PellowmarModelSurface::setClearingData(bool clearing) { PELLOWMAR_SURFACE_SET(clearingData, clearing, clearingDataChanged); }
void PellowmarModelSurface::setPermission(bool allowed) { PELLOWMAR_SURFACE_SET(permission, allowed, permissionChanged); }
void PellowmarModelSurface::setPermissionDenied(bool denied)
{
    PELLOWMAR_SURFACE_SET(permissionDenied, denied, permissionDeniedChanged);
}
void PellowmarModelSurface::setBusy(bool busy) { PELLOWMAR_SURFACE_SET(busy, busy, busyChanged); }
void PellowmarModelSurface::setLocated(bool located) { PELLOWMAR_SURFACE_SET(located, located, locatedChanged); }
void PellowmarModelSurface::setResting(bool resting) { PELLOWMAR_SURFACE_SET(resting, resting, restingChanged); }
void PellowmarModelSurface::setMoving(bool moving) { PELLOWMAR_SURFACE_SET(moving, moving, movingChanged); }
void PellowmarModelSurface::setOccludedValue(bool occluded) { PELLOWMAR_SURFACE_SET(occluded, occluded, occludedChanged); }
void PellowmarModelSurface::setOverlayFailed(bool failed)
{
    PELLOWMAR_SURFACE_SET(overlayFailed, failed, overlayFailedChanged);
}
void PellowmarModelSurface::setNeedsRelocation(bool needed)
{
    PELLOWMAR_SURFACE_SET(needsRelocation, needed, needsRelocationChanged);
}
void PellowmarModelSurface::setLayoutReviewRequired(bool required)
{
    PELLOWMAR_SURFACE_SET(layoutReviewRequired, required, layoutReviewRequiredChanged);
}
// A failure equal to the current one is not announced again, since assign compares with ==.
void PellowmarModelSurface::setFailure(std::optional<FlowFailure> failure)
{
    PELLOWMAR_SURFACE_SET(failure, std::move(failure), failureChanged);
}
void PellowmarModelSurface::setReadCount(int count) { PELLOWMAR_SURFACE_SET(readCount, count, readCountChanged); }
void PellowmarModelSurface::setDetectionStep(DetectionStep step)
{
    PELLOWMAR_SURFACE_SET(detectionStep, step, detectionStepChanged);
}
void PellowmarModelSurface::setDetectionTotal(int total)
{
    PELLOWMAR_SURFACE_SET(detectionTotal, total, detectionTotalChanged);
}
// The detection collections are replaced whole and compared whole, so adding one slot announces
// the entire list again.
void PellowmarModelSurface::setDetectionIdentities(std::vector<int> slotList)
{
    PELLOWMAR_SURFACE_SET(detectionIdentities, std::move(slotList), detectionIdentitiesChanged);
}
void PellowmarModelSurface::setIdentifiedSlots(std::set<int> slotList)
{
    PELLOWMAR_SURFACE_SET(identifiedSlots, std::move(slotList), identifiedSlotsChanged);
}
void PellowmarModelSurface::setConfirmedScenes(std::set<int> slotList)
{
    PELLOWMAR_SURFACE_SET(confirmedScenes, std::move(slotList), confirmedScenesChanged);
}
// lastKind is stored like any other field; the model sets it, and no text in this surface reads
// it.
void PellowmarModelSurface::setLastKind(LocateKind kind) { PELLOWMAR_SURFACE_SET(lastKind, kind, lastKindChanged); }

} // namespace pellowmar
