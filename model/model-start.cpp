// Building the model at launch: the start performer and its sprites, the
// catalog, the settings, and the stored arrangements, repaired or dropped as
// needed.
#include "model/pellowmar-model.h"

#include "base/start-phases.h"
#include "content-store/content-library.h"
#include "content-store/launch-content-check.h"
#include "content/content-catalog-loading.h"
#include "content/performer-directory.h"
#include "content/product-error.h"
#include "content/version-index.h"
#include "model/click-sounds.h"
#include "model/draft-editing.h"
#include "model/error-description.h"
#include "model/model-content.h"
#include "model/model-start-support.h"
#include "model/model-state.h"
#include "model/record-conversions.h"
#include "model/user-settings.h"
#include "performance/performer-runtime.h"
#include "stage/cast-loading.h"
#include "stage/scene-assets.h"
#include "stage/stage-player-qt-clock.h"
#include "stage/stage-player.h"
#include "store/app-upgrade-journal.h"
#include "store/defaults.h"
#include "store/published-desktop.h"
#include "store/raw-state-readers.h"
#include "text/copy.h"

#include <QPointer>

#include <algorithm>

namespace pellowmar {

namespace {

// Collects the cast map's keys, the ids of the loaded performers, so stored arrangements can be
// checked against what can actually play.
std::set<std::string> castIDs(const std::map<std::string, HeroMaterials>& cast)
{
    std::set<std::string> ids;
    for (const auto& [id, materials] : cast)
        ids.insert(id);
    return ids;
}

// The opening arrangement of the replacement performer, fitted to the grid
// the widgets already show when the performer can show it.
DesktopComposition replacementArrangement(const Performer& performer, const SharedStore& store)
{
    // A story performer always keeps its opening. Otherwise the widgets' grid is used only when it
    // has at least one row and one column, at most 9 cells, and is one of the performer's layouts.
    DesktopComposition arrangement = DesktopComposition::opening(performer);
    if (performer.story)
        return arrangement;
    const auto grid = store.shownGrid();
    if (!grid || grid->rows < 1 || grid->columns < 1 || grid->cellCount() > 9 || !performer.layouts.contains(*grid))
        return arrangement;
    // Falls back to all scene ids when the performer has no opening. An empty source keeps the
    // default opening, because cyclicSlice needs a non-empty list; a 2×3 grid takes entries 0 to
    // 5, wrapping when the source is shorter.
    const auto& source = performer.opening ? *performer.opening : performer.sceneIDs;
    if (source.empty())
        return arrangement;
    return DesktopComposition {performer.id, *grid, cyclicSlice(source, 0, static_cast<std::size_t>(grid->cellCount()))};
}

} // namespace

// Each index is reduced modulo the list size, so {7, 8} with from 0 and to 5 gives {7, 8, 7, 8,
// 7}. When from is not below to, the loop does not run and the slice is empty.
std::vector<std::int64_t> cyclicSlice(const std::vector<std::int64_t>& list, std::size_t from, std::size_t to)
{
    std::vector<std::int64_t> slice;
    for (std::size_t i = from; i < to; ++i)
        slice.push_back(list[i % list.size()]);
    return slice;
}

std::optional<std::string> savedPerformer(const SharedStore& store)
{
    // True only when there is an id and the performer directory returns a performer for it.
    const auto known = [](const std::optional<std::string>& id) { return id && PerformerDirectory::performer(*id); };
    // The draft and the selection count only for a performer the directory
    // knows; the pending and the published desktop name theirs whatever it
    // knows, which is why they are read as plain JSON and not decoded.
    try {
        // The draft is tried first; a load that throws is treated like a missing draft, and the
        // search goes on.
        if (const auto draft = store.loadDraft(); draft && known(draft->performer))
            return draft->performer;
    } catch (const std::exception&) {
        // An unreadable draft names nobody.
    }
    // The pending composition is read before the published desktop. A read that throws skips to
    // the next source instead of ending the search.
    for (const std::string_view name : {SharedStore::pendingCompositionName, SharedStore::publishedDesktopName}) {
        try {
            if (auto id = rawPerformer(store.readStateFileWithRootFallback(name)))
                return id;
        } catch (const std::exception&) {
        }
    }
    // The stored selection is the last source, and like the draft it counts only for a known
    // performer.
    if (auto id = store.loadSelection(); known(id))
        return id;
    return std::nullopt;
}

// Collects everything start needs before a model exists: the playable performers, the start
// performer, an upgrade replacement, the loaded cast and the brand artwork. It throws
// invalidContent when the start performer did not load or the artwork is missing.
ModelContent readModelContent(const VersionIndex& index, const SharedStore& store, const ContentLibrary* library,
    const std::filesystem::path& resources)
{
    ModelContent content;

    // The performers this content can play, and the one to start with: the
    // saved one (else the one for the widgets' grid), unless its files are
    // not all here (the launch's download of them was refused), when the
    // start falls back to a performer whose files are, as the launch did;
    // the draft keeps the saved one.
    if (library)
        content.playable = index.playablePerformers();
    const std::vector<Performer>& playable = content.playable;
    std::optional<Performer>& startPerformer = content.startPerformer;
    // Without a library, playable stays empty, so neither the saved id nor the grid lookup finds a
    // performer here; the start performer then comes from the loaded cast.
    if (const auto saved = savedPerformer(store)) {
        const auto found = std::find_if(playable.begin(), playable.end(), [&](const Performer& p) { return p.id == *saved; });
        if (found != playable.end())
            startPerformer = *found;
    }
    if (!startPerformer)
        startPerformer = store.performerForShownGrid(playable);
    // If completeLaunchPerformer finds no performer with complete files, the incomplete start
    // performer stays.
    if (library && startPerformer && !library->hasCompleteFiles(*startPerformer, index)) {
        if (auto complete = completeLaunchPerformer(*library, index))
            startPerformer = std::move(complete);
    }

    // What to load: the start performer, the replacement an upgrade asks for,
    // and the published performer while its files are complete.
    std::set<std::string> ids;
    if (startPerformer)
        ids.insert(startPerformer->id);
    bool replacementDue = false;
    // A replacement is due only when the upgrade journal records a recovery.
    try {
        replacementDue = store.loadUpgradeJournal().recovery.has_value();
    } catch (const std::exception&) {
        // A journal that cannot be read asks for nothing.
    }
    std::optional<Performer>& replacement = content.replacement;
    // With a library the replacement is picked from the playable performers; without one it is
    // picked further down from what loadCast actually loaded.
    if (replacementDue && library) {
        // The replacement goes onto the widgets at once: when the launch
        // could not complete the performer for their grid (its download was
        // refused), it is the one the start falls back to.
        replacement = store.performerForShownGrid(playable);
        if (replacement && !library->hasCompleteFiles(*replacement, index))
            replacement = completeLaunchPerformer(*library, index);
        if (replacement)
            ids.insert(replacement->id);
    }
    // The published performer is added only when its files are complete, so a stored publication
    // can still pass the playability check in start.
    if (library) {
        std::optional<LoadedPublication> published;
        try {
            published = store.loadPublication();
        } catch (const std::exception&) {
        }
        if (published) {
            const auto performer = PerformerDirectory::performer(published->publication.composition.performer);
            if (performer && library->hasCompleteFiles(*performer, index))
                ids.insert(performer->id);
        }
    }

    // With a library, only the collected ids are requested; without one, no id set is passed.
    content.loaded = loadCast(index, library ? std::optional(ids) : std::nullopt);
    if (!startPerformer && !content.loaded.cast.empty())
        startPerformer = content.loaded.cast.front().first;
    // This check is what start relies on: it reads content.startPerformer and
    // cast.at(startPerformer.id) without checking either.
    const bool startLoaded = startPerformer
        && std::any_of(content.loaded.cast.begin(), content.loaded.cast.end(),
            [&](const auto& entry) { return entry.first.id == startPerformer->id; });
    if (!startLoaded)
        throw ProductError::invalidContent();
    if (replacementDue && !library) {
        std::vector<Performer> loadedPerformers;
        for (const auto& [performer, hero] : content.loaded.cast)
            loadedPerformers.push_back(performer);
        replacement = store.performerForShownGrid(loadedPerformers);
    }

    // Missing brand artwork fails the whole start, just as a missing start performer does.
    auto brand = BrandArtwork::load(resources);
    if (!brand)
        throw ProductError::invalidContent();
    content.brand = std::move(*brand);
    if (library)
        content.awaitingUpdate = index.performersAwaitingUpdate();
    return content;
}

// Reads the version index from the content folder and builds the content with a fresh store on the
// same root before handing both to the other overload.
std::unique_ptr<PellowmarModel> PellowmarModel::start(ModelStart inputs)
{
    const VersionIndex index = VersionIndex::read(inputs.contentFolder);
    ModelContent content = readModelContent(index, SharedStore(inputs.storeRoot), inputs.library, inputs.resourcesFolder);
    return start(std::move(inputs), std::move(content));
}

// Expects content as readModelContent builds it. A start performer that is absent or missing from
// the loaded cast makes the dereference or cast.at fail.
std::unique_ptr<PellowmarModel> PellowmarModel::start(ModelStart inputs, ModelContent content)
{
    const SharedStore store(inputs.storeRoot);
    const std::filesystem::path folder = inputs.contentFolder;
    ContentLibrary* const library = inputs.library;
    const std::vector<Performer>& playable = content.playable;
    LoadedCast& loaded = content.loaded;

    std::vector<Performer> loadedPerformers;
    std::map<std::string, HeroMaterials> cast;
    // Each loaded hero is activated through its performer's runtime, when one offers
    // activateSprite, before it joins the cast map keyed by performer id.
    for (const auto& [performer, hero] : loaded.cast) {
        if (const auto runtime = performerDirectoryRuntime(performer.id); runtime && runtime->activateSprite)
            runtime->activateSprite(*hero);
        cast.emplace(performer.id, HeroMaterials {hero});
        loadedPerformers.push_back(performer);
    }

    const std::optional<Performer>& replacement = content.replacement;

    const Performer& startPerformer = *content.startPerformer;
    const HeroMaterials materials = cast.at(startPerformer.id);

    std::unique_ptr<PellowmarModel> model(new PellowmarModel(std::move(inputs)));
    PellowmarModel& m = *model;
    Defaults& defaults = *m.defaults_;

    // With a library the views list every playable performer; without one they list only the
    // performers that loaded.
    m.setPerformers(library ? playable : loadedPerformers);
    m.setAwaitingUpdate(std::move(content.awaitingUpdate));
    m.cast_ = std::move(cast);
    m.starting_ = DesktopComposition::opening(startPerformer);
    m.assets_ = std::make_shared<const SceneAssets>(loaded.catalog, folder);
    m.setCatalog(*loaded.catalog);
    m.brand_ = std::move(content.brand);

    // Settings.
    const LanguagePreference preference = settings::language.read(defaults);
    // activeLanguagePreference_ records the preference applied at start, and checkSystemLanguage
    // compares against it later.
    m.setLanguagePreferenceValue(preference);
    m.activeLanguagePreference_ = preference;
    m.setLanguage(preference.resolved());
    UILanguage::setCurrent(preference.resolved());
    const UILanguage language = m.state().language;
    m.setSoundOn(settings::sound.read(defaults));
    m.setFrequencyValue(settings::frequency.read(defaults));
    // Reduce motion is read synchronously here, because startingLive needs it to pick the starting
    // play state on the next line.
    m.setReduceMotion(m.services_.reduceMotion ? m.services_.reduceMotion() : false);
    m.setLiveValue(startingLive(defaults, m.state().reduceMotion));
    if (m.feedback_)
        m.feedback_->setEnabled(m.state().soundOn);
    m.setLoginEnabled(m.services_.loginItemEnabled ? m.services_.loginItemEnabled() : false);
    // Without a tray service the tray counts as available, which matches the state's default.
    m.setSystemTrayAvailable(m.services_.systemTrayAvailable ? m.services_.systemTrayAvailable() : true);
    m.setPermission(m.services_.screenCapture ? m.services_.screenCapture() : false);

    // The stored arrangements. Each later notice replaces an earlier one.
    std::optional<std::string> notice;
    // Every failure that follows sets notice, so only the last one reaches the views.
    const auto readFailure = [language](const std::exception& error) {
        return failureText("上次的搭配暂时无法读取", error, language, "reading the stored arrangements");
    };
    const std::string unavailable = Copy::text("上次的出演暂不可用，请重新选择。", language);
    const std::set<std::string> loadedIDs = castIDs(m.cast_);

    std::optional<PublishedDesktop> publication;
    try {
        if (auto read = store.loadPublication()) {
            publication = read->publication;
            // A migrated publication is written back and the widgets reload. If that write fails,
            // the migrated publication is still used and only the notice records the failure.
            if (read->migrated) {
                try {
                    store.publish(*publication);
                    m.reloadWidgetsSoon();
                } catch (const std::exception& error) {
                    notice = readFailure(error);
                }
            }
        }
    } catch (const std::exception& error) {
        notice = readFailure(error);
    }
    // A publication that needs an unloaded performer or an unknown scene is dropped, so reference
    // falls back to the start performer's opening.
    if (publication && !publication->composition.isPlayable(loadedIDs, m.state().catalog)) {
        publication.reset();
        notice = unavailable;
    }
    m.setPublication(publication);
    const DesktopComposition reference = publication ? publication->composition : m.starting_;

    std::optional<DesktopComposition> pending;
    try {
        // A pending composition that cannot be read is treated as absent, with no notice.
        pending = store.loadPendingComposition();
    } catch (const std::exception&) {
    }
    if (pending && !pending->isPlayable(loadedIDs, m.state().catalog)) {
        pending.reset();
        notice = unavailable;
    }
    m.setPendingComposition(pending);

    // The draft shows the pending composition, or else the reference, unless a saved draft is
    // found and fromSaved restores it.
    DesktopDraft draft = draftShowing(pending ? *pending : reference);
    try {
        if (const auto saved = store.loadDraft()) {
            if (auto restored = DesktopDraft::fromSaved(*saved))
                draft = std::move(*restored);
        }
    } catch (const std::exception& error) {
        notice = readFailure(error);
    }
    m.setDraft(std::move(draft));
    // Decoded on the content workers while the views are being made, which
    // then find them ready.
    m.prepareShownPictures();

    // A pending composition always opens the resume page; a layout review is needed only when a
    // publication also exists and the two grids differ.
    if (pending) {
        if (publication)
            m.setLayoutReviewRequired(pending->grid != publication->composition.grid);
        m.setPage(AppPage::Resume);
    }

    // The stage starts from the reference arrangement. Its choreography factory returns nullptr
    // for a performer without a runtime or a makeChoreography.
    m.desktop_ = std::make_unique<StagePlayer>(reference, m.assets_, materials, m.cast_, m.clock_,
        [](const DesktopComposition& composition, const std::shared_ptr<const SpriteHero>& hero)
            -> std::shared_ptr<const Choreography> {
            const auto runtime = performerDirectoryRuntime(composition.performer);
            if (!runtime || !runtime->makeChoreography)
                return nullptr;
            return runtime->makeChoreography(composition, hero);
        });
    m.desktop_->setRestInterval(restSeconds(m.state().frequency));
    m.desktop_->update();

    m.setNotice(notice);

    QPointer<PellowmarModel> weak(&m);
    // The rest callback holds only a weak pointer, so a rest change that arrives after the model
    // is gone does nothing.
    m.desktop_->setOnRestChange([weak](bool resting) {
        if (weak)
            weak->setResting(resting);
    });
    // A placement stored for this publication's exact revision also sends the start to the resume
    // page.
    if (publication && settings::pendingPlacement.stored(defaults) == publication->revision.toString())
        m.setPage(AppPage::Resume);

    // The replacement overrides the pending composition, play state, page and notice set above.
    // savePendingComposition is not wrapped in a try, so a failed save throws out of start.
    if (replacement) {
        const DesktopComposition arrangement = replacementArrangement(*replacement, store);
        store.savePendingComposition(arrangement);
        m.setPendingComposition(arrangement);
        m.automaticUpgradeReplacement_ = true;
        m.setLiveValue(false);
        settings::live.write(defaults, false);
        const auto shown = store.shownGrid();
        // The desktop page is used only when the widgets already show the arrangement's grid; any
        // other grid needs the widgets placed first.
        m.setPage(shown && *shown == arrangement.grid ? AppPage::Desktop : AppPage::Place);
        m.setNotice(Copy::text("原出演已移除，已准备替代搭配。草稿仍保留。", language));
    }
    return model;
}

} // namespace pellowmar
