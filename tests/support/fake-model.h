/*
 * Keeps two kinds of state apart: the shown fields, written through the base class setters made
 * public below, and the Answers, read by every question override. Actions touch neither; they only
 * add to `calls`, which a test may read, compare or clear between steps. Answers are changed only
 * through changeAnswers(), so each change is followed by touch().
 */
#pragma once
// A stand-in for the application model in view tests: the same surface as the
// real model (PellowmarModelSurface), with every field settable from the test,
// every question answered from `answers`, and every action recorded in `calls`
// instead of run.
//
//   test::FakePellowmarModel model;
//   model.setPage(AppPage::Settings);
//   model.changeAnswers([](auto& a) { a.canApply = true; });
//   ... click the view ...
//   EXPECT_EQ(model.callNames(), QStringList {"apply"});
#include "model/model-surface.h"
// Qt 6.4's moc cannot parse what <chrono> brings in under C++20; it needs
// nothing of the date type.
#ifndef Q_MOC_RUN
#include "base/date.h"
#endif

#include <QImage>
#include <QList>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace pellowmar::test {

class FakePellowmarModel : public PellowmarModelSurface {
    Q_OBJECT

public:
    // One action the views asked for, with its arguments as QVariants (enums
    // as their integer values, ids as strings).
    struct Call {
        QString name;
        QVariantList arguments;
        // The defaulted comparison checks the name and every argument, so comparing whole calls
        // also checks their arguments.
        bool operator==(const Call&) const = default;
    };

    // How the fake answers the model's questions. Change it through
    // changeAnswers(), which announces the change like any model change.
    struct Answers {
        // Only handed back by accountObject(); the fake never creates or deletes these objects.
        QObject* account = nullptr;
        QObject* appUpdater = nullptr;
        bool hasContentLibrary = true;

        // A default QVariant is invalid, so by default there is no current performer record.
        QVariant currentPerformer; // PerformerRecord
        bool currentPerformerUnavailable = false;
        bool currentPerformerHasStory = false;
        bool sceneFilesReady = true;
        bool hasUnappliedChanges = false;
        bool layoutChangePending = false;
        bool canApply = false;
        bool canStartApply = false;
        QString applyHint;
        bool languageRestartNeeded = false;
        QVariantList availableLayouts; // GridSizeRecords
        GridSizeRecord placementGrid;
        // Empty by default, so nextRoundDate() answers nullopt unless a test sets a date.
        std::optional<Date> nextRoundDate;

        // Scenes the picker may place; performer ids in use.
        std::set<qint64> placeableScenes;
        // isPerformerInUse() answers only from this set.
        std::set<QString> performersInUse;
        // performer id -> the grids it supports; a missing id supports none.
        std::map<QString, std::set<std::pair<int, int>>> supportedGrids;
        // Answers performerMatches; by default every performer matches.
        std::function<bool(const QString& performer, const QString& query)> matches;
        // hasSceneImage() reads only this set and sceneBackground() only `backgrounds`, so the two
        // can disagree for one scene.
        std::set<qint64> scenesWithImages;
        std::map<qint64, QImage> backgrounds;
        std::map<QString, QImage> portraits;
        std::map<QString, QImage> pickerPortraits;
        // A BrandImage missing here yields a null QImage.
        std::map<BrandImage, QImage> brand;

        // What the actions with a result answer.
        bool goBack = false;
        // Both default to true, so opening the picker and swapping succeed unless a test says
        // otherwise.
        bool openScenePicker = true;
        bool swapScenes = true;
    };

    explicit FakePellowmarModel(QObject* parent = nullptr);

    // Public so a test can inspect it directly; callNames() gives the names alone, in order.
    QList<Call> calls;
    QStringList callNames() const;
    void clearCalls() { calls.clear(); }

    // Read-only: writing goes through changeAnswers() so the change is announced.
    const Answers& answers() const { return answers_; }
    void changeAnswers(const std::function<void(Answers&)>& change);

    // Every field of the shown state is settable.
    using PellowmarModelSurface::setAwaitingUpdate;
    using PellowmarModelSurface::setBusy;
    using PellowmarModelSurface::setCatalog;
    using PellowmarModelSurface::setCleanupPerformer;
    using PellowmarModelSurface::setClearingData;
    using PellowmarModelSurface::setConfirmedScenes;
    using PellowmarModelSurface::setDetectionIdentities;
    using PellowmarModelSurface::setDetectionStep;
    using PellowmarModelSurface::setDetectionTotal;
    using PellowmarModelSurface::setDraft;
    using PellowmarModelSurface::setFailure;
    using PellowmarModelSurface::setFrequencyValue;
    using PellowmarModelSurface::setHighlightedSlot;
    using PellowmarModelSurface::setIdentifiedSlots;
    using PellowmarModelSurface::setInlineStatus;
    using PellowmarModelSurface::setLanguage;
    using PellowmarModelSurface::setLanguagePreferenceValue;
    using PellowmarModelSurface::setLastKind;
    using PellowmarModelSurface::setLayoutReviewRequired;
    using PellowmarModelSurface::setLiveValue;
    using PellowmarModelSurface::setLoadingPerformer;
    using PellowmarModelSurface::setLocalDataError;
    using PellowmarModelSurface::setLocalDataUsage;
    using PellowmarModelSurface::setLocated;
    using PellowmarModelSurface::setLoginEnabled;
    using PellowmarModelSurface::setMeasuringLocalData;
    using PellowmarModelSurface::setMoving;
    using PellowmarModelSurface::setNeedsRelocation;
    using PellowmarModelSurface::setNotice;
    using PellowmarModelSurface::setOccludedValue;
    using PellowmarModelSurface::setOverlayFailed;
    using PellowmarModelSurface::setPage;
    using PellowmarModelSurface::setPendingComposition;
    using PellowmarModelSurface::setPerformerLoadError;
    using PellowmarModelSurface::setPerformerProgress;
    using PellowmarModelSurface::setPerformers;
    using PellowmarModelSurface::setPermission;
    using PellowmarModelSurface::setPermissionDenied;
    using PellowmarModelSurface::setPickerPerformer;
    using PellowmarModelSurface::setPickerSlot;
    using PellowmarModelSurface::setPublication;
    using PellowmarModelSurface::setReadCount;
    using PellowmarModelSurface::setReduceMotion;
    using PellowmarModelSurface::setResting;
    using PellowmarModelSurface::setSoundOn;
    using PellowmarModelSurface::setSystemTrayAvailable;
    using PellowmarModelSurface::touch;

    // Each question below just returns its field from answers_, with no other logic.
    QObject* accountObject() const override { return answers_.account; }
    QObject* appUpdaterObject() const override { return answers_.appUpdater; }
    bool hasContentLibrary() const override { return answers_.hasContentLibrary; }
    QVariant currentPerformer() const override { return answers_.currentPerformer; }
    bool currentPerformerUnavailable() const override { return answers_.currentPerformerUnavailable; }
    bool currentPerformerHasStory() const override { return answers_.currentPerformerHasStory; }
    bool sceneFilesReady() const override { return answers_.sceneFilesReady; }
    bool hasUnappliedChanges() const override { return answers_.hasUnappliedChanges; }
    bool layoutChangePending() const override { return answers_.layoutChangePending; }
    bool canApply() const override { return answers_.canApply; }
    bool canStartApply() const override { return answers_.canStartApply; }
    QString applyHint() const override { return answers_.applyHint; }
    bool languageRestartNeeded() const override { return answers_.languageRestartNeeded; }
    QVariantList availableLayouts() const override { return answers_.availableLayouts; }
    GridSizeRecord placementGrid() const override { return answers_.placementGrid; }
    std::optional<Date> nextRoundDate() const override { return answers_.nextRoundDate; }

    bool canPlace(qint64 scene) const override { return answers_.placeableScenes.contains(scene); }
    bool isPerformerInUse(const QString& performer) const override { return answers_.performersInUse.contains(performer); }
    bool performerSupports(const QString& performer, int rows, int columns) const override;
    bool performerMatches(const QString& performer, const QString& query) const override;
    bool hasSceneImage(qint64 scene) const override { return answers_.scenesWithImages.contains(scene); }
    // Always 0, so pictures and portraits never appear to have changed.
    int scenePictureGeneration(qint64) const override { return 0; }
    int portraitGeneration(const QString&) const override { return 0; }
    QImage sceneBackground(qint64 scene) const override;
    // Not const like the other image lookups, matching the surface it overrides; an unknown
    // performer gets the transparent placeholder.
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
    // A default argument is chosen by the static type of the call, so a call through a
    // PellowmarModelSurface reference uses that class's default, not this one.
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

signals:
    // After every recorded action.
    void called(const QString& name);

private:
    // Actions without arguments record an empty list.
    void record(QString name, QVariantList arguments = {});

    // Private so that every change passes through changeAnswers() and its touch().
    Answers answers_;
};

} // namespace pellowmar::test
