// The read-only questions the views and the flows ask of the model. Each is
// answered from the current fields every time; only portraits are cached.
#include "model/pellowmar-model.h"

#include "base/async-cancellation.h"
#include "base/date.h"
#include "content/content-picture.h"
#include "content/performer-directory.h"
#include "model/draft-editing.h"
#include "model/model-state.h"
#include "model/model-texts.h"
#include "model/portraits.h"
#include "model/record-conversions.h"
#include "model/view-pictures.h"
#include "stage/scene-assets.h"
#include "stage/sprite-hero-loader.h"
#include "stage/stage-player.h"
#include "text/copy.h"

#include <algorithm>

namespace pellowmar {

namespace {

// Answers the views' and flows' questions from the model's current state. These cover which
// performer is listed or current, whether its cast and scene files are ready, whether the draft
// can be applied, which layouts and scenes are open, and which pictures to show. Pictures go
// through pictures_: a getter calls take with a decode closure and gets a finished image or
// nothing, while prepareShownPictures queues decodes in advance. Portraits and picker portraits
// are also cached by performer id in portraits_ and pickerPortraits_. The picker portrait is built
// from the trimmed portrait when one is cached. Pictures that are absent or not yet decoded come
// back as a one-pixel transparent image.
bool pictureExists(const SceneAssets& assets, std::int64_t id)
{
    const WorldScene* scene = assets.scene(id);
    if (!scene)
        return false;
    // With the error_code form, a path that cannot be checked counts as missing instead of
    // throwing.
    std::error_code error;
    // The picture is the scene's file under the resources' Design folder. A scene id unknown to
    // the assets is always missing.
    return std::filesystem::exists(assets.resources() / "Design" / scene->file, error);
}

// What the views lay out where a picture is still being decoded, and where no
// portrait can be read: a clear square.
QImage clearPicture()
{
    // A single transparent pixel.
    QImage image(1, 1, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

std::string portraitKey(const std::string& performer)
{
    // Portrait and picker-portrait keys differ only by prefix, so pictures_ keeps their decodes
    // and generations apart.
    return "portrait:" + performer;
}

std::string pickerPortraitKey(const std::string& performer)
{
    return "picker-portrait:" + performer;
}

// A performer's portrait as the views show it, trimmed around the figure and
// no larger than `side` pixels: its sprite folder's "portrait.png", else the
// frame its listing names, from its loaded sprites (`hero`) or from sprites
// loaded for it here. Decodes and loads: for a content worker.
QImage madePortrait(const Performer& performer, const std::filesystem::path& folder,
    std::shared_ptr<const SpriteHero> hero, int side)
{
    // Decoded at twice the size shown, which leaves the figure its size
    // after the trim wherever it fills half the picture or more.
    QImage image = readPictureThumbnail(folder / "portrait.png", ContentPictureKind::portrait, 2 * side);
    // Without a readable portrait.png, the frame named by the performer's listing is taken from
    // its sprites instead.
    if (image.isNull()) {
        if (!hero) {
            try {
                // Cancellation is rethrown so a cancelled decode stops. Any other load failure
                // leaves hero empty and ends in the clear picture.
                hero = loadSpriteHero(folder / "manifest.json", performer.clips);
            } catch (const CancelledError&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        if (hero)
            image = heroFrameImage(*hero, performer.portrait.clip, performer.portrait.frame);
    }
    // Content is checked when it is installed, so this is a damaged folder.
    if (image.isNull())
        image = clearPicture();
    // The trim works at the doubled size, then reducedTo brings the image to side. For example, a
    // side of 120 decodes at 240 and ends no larger than 120.
    return reducedTo(trimmedPortrait(image), side, performer.pixelArt);
}

} // namespace

std::optional<Performer> PellowmarModel::listedPerformer(const std::string& id) const
{
    const auto& performers = state().performers;
    // Linear search by id over the listed performers; the first match wins.
    const auto found = std::find_if(performers.begin(), performers.end(), [&id](const Performer& p) { return p.id == id; });
    if (found == performers.end())
        return std::nullopt;
    // Returns a copy of the listing, so later changes to state do not reach the caller.
    return *found;
}

Performer PellowmarModel::currentPerformerValue() const
{
    // The directory is asked first, so a performer it knows is current even when it is not listed.
    if (auto known = PerformerDirectory::performer(state().draft.performer))
        return *known;
    // The start guarantees a performer list that is not empty.
    return state().performers.empty() ? Performer {} : state().performers.front();
}

QVariant PellowmarModel::currentPerformer() const { return QVariant::fromValue(toRecord(currentPerformerValue())); }

// Unavailable means absent from the listed performers, even when the directory knows the id.
bool PellowmarModel::currentPerformerUnavailable() const { return !listedPerformer(state().draft.performer); }

bool PellowmarModel::currentPerformerHasStory() const
{
    const auto performer = PerformerDirectory::performer(state().draft.performer);
    return performer && performer->story;
}

bool PellowmarModel::sceneFilesReady() const
{
    if (currentPerformerUnavailable())
        return false;
    const Performer performer = currentPerformerValue();
    // Ready needs the performer's loaded cast entry and every one of its scene pictures on disk. A
    // performer with no scene ids is ready as soon as its cast is loaded.
    if (!cast_.contains(performer.id))
        return false;
    return std::all_of(performer.sceneIDs.begin(), performer.sceneIDs.end(),
        [this](std::int64_t id) { return pictureExists(*assets_, id); });
}

bool PellowmarModel::hasUnappliedChanges() const
{
    const auto& publication = state().publication;
    // Compares against the published composition, or against starting_ when nothing is published
    // yet.
    return !draftMatches(state().draft, publication ? publication->composition : starting_);
}

bool PellowmarModel::layoutChangePending() const
{
    const auto& publication = state().publication;
    // False when nothing is published, since there is no published grid to differ from.
    return publication && state().draft.grid != publication->composition.grid;
}

bool PellowmarModel::canApply() const
{
    return !state().busy && sceneFilesReady() && draftComposition(state().draft).has_value();
}

bool PellowmarModel::canStartApply() const
{
    // Stricter than canApply: no load may be running, and there must be changes unless nothing is
    // published, so a first apply is allowed without changes.
    return !state().busy && !performerTask_.isRunning() && sceneFilesReady() && draftComposition(state().draft)
        && (hasUnappliedChanges() || !state().publication);
}

QString PellowmarModel::applyHint() const
{
    const UILanguage language = state().language;
    // The fill hint comes first. For example, with 2 empty cells, fillScenesHint(2, language) is
    // returned.
    if (const int empty = emptyCount(state().draft); empty > 0)
        return qtText(fillScenesHint(empty, language));
    // With no empty cells, the text depends on whether the draft has unapplied changes.
    return qtText(Copy::text(hasUnappliedChanges() ? "点击「应用并检测」，再按指引摆放小组件。" : "点击「重新检测」，确认排列后继续。",
        language));
}

bool PellowmarModel::languageRestartNeeded() const
{
    // True when the language in use differs from what the preference resolves to now.
    return state().language != state().languagePreference.resolved();
}

QVariantList PellowmarModel::availableLayouts() const
{
    QVariantList layouts;
    const auto performer = PerformerDirectory::performer(state().draft.performer);
    if (!performer)
        return layouts;
    // Lists, in GridSize::custom order, only the valid grids found in the performer's layouts. A
    // performer unknown to the directory gives an empty list.
    for (const GridSize& grid : GridSize::custom()) {
        if (grid.isValid() && performer->layouts.contains(grid))
            layouts.push_back(QVariant::fromValue(toRecord(grid)));
    }
    return layouts;
}

GridSizeRecord PellowmarModel::placementGrid() const
{
    // A pending composition's grid wins over the published grid, which wins over the draft's grid.
    if (const auto& pending = state().pendingComposition)
        return toRecord(pending->grid);
    if (const auto& publication = state().publication)
        return toRecord(publication->composition.grid);
    return toRecord(state().draft.grid);
}

std::optional<Date> PellowmarModel::nextRoundDate() const
{
    // Without a time until the next round, there is no date.
    const auto seconds = desktop_->timeUntilNextRound();
    if (!seconds)
        return std::nullopt;
    return Date::now().addingSeconds(*seconds);
}

bool PellowmarModel::canPlace(qint64 scene) const
{
    // Nothing can be placed while busy or for a current performer with a story.
    if (state().busy || currentPerformerHasStory())
        return false;
    const Performer performer = currentPerformerValue();
    // A scene can be placed only if it belongs to the current performer, is in the catalog and is
    // not already in a draft cell, so each scene fills at most one cell.
    if (std::find(performer.sceneIDs.begin(), performer.sceneIDs.end(), scene) == performer.sceneIDs.end())
        return false;
    if (!state().catalog.contains(scene))
        return false;
    const auto cells = draftCells(state().draft);
    return std::find(cells.begin(), cells.end(), std::optional<std::int64_t>(scene)) == cells.end();
}

bool PellowmarModel::isPerformerInUse(const QString& performer) const { return isPerformerInUse(stdText(performer)); }

bool PellowmarModel::isPerformerInUse(const std::string& performer) const
{
    const ModelState& s = state();
    // A performer is in use when the draft, the publication or the pending composition names it.
    return s.draft.performer == performer || (s.publication && s.publication->composition.performer == performer)
        || (s.pendingComposition && s.pendingComposition->performer == performer);
}

bool PellowmarModel::performerSupports(const QString& performer, int rows, int columns) const
{
    const auto known = PerformerDirectory::performer(stdText(performer));
    const GridSize grid {rows, columns};
    // An unknown id or an invalid grid always gives false.
    return known && grid.isValid() && known->layouts.contains(grid);
}

bool PellowmarModel::performerMatches(const QString& performer, const QString& query) const
{
    const std::string id = stdText(performer);
    // The listing is preferred; the directory is the fallback for ids that are not listed.
    auto known = listedPerformer(id);
    if (!known)
        known = PerformerDirectory::performer(id);
    return known && known->matches(stdText(query));
}

bool PellowmarModel::hasSceneImage(qint64 scene) const { return pictureExists(*assets_, scene); }

QImage PellowmarModel::sceneBackground(qint64 scene) const
{
    const std::string key = SceneAssets::backgroundKey(scene);
    // The scene cache is read first; only a miss goes through pictures_.
    if (QImage cached = assets_->images().image(key); !cached.isNull())
        return cached;
    // The decoding keeps the picture in the scene cache too.
    return pictures_->take(key, sceneDecoding(scene)).value_or(clearPicture());
}

void PellowmarModel::prepareShownPictures()
{
    // Queues decodes for bank scenes whose background is not cached, and for the draft's listed
    // performer's portrait when it is not cached.
    for (const std::optional<std::int64_t>& scene : state().draft.bank) {
        if (scene && assets_->images().image(SceneAssets::backgroundKey(*scene)).isNull())
            pictures_->prepare(SceneAssets::backgroundKey(*scene), sceneDecoding(*scene));
    }
    if (const auto performer = listedPerformer(state().draft.performer); performer && !portraits_.contains(performer->id))
        pictures_->prepare(portraitKey(performer->id), portraitDecoding(*performer));
}

ViewPictures::Decode PellowmarModel::sceneDecoding(std::int64_t scene) const
{
    // The closure holds its own copy of the assets pointer and the scene id, so it does not reach
    // back into the model when it runs.
    return [assets = assets_, scene] { return assets->background(scene); };
}

ViewPictures::Decode PellowmarModel::portraitDecoding(const Performer& performer) const
{
    std::shared_ptr<const SpriteHero> hero;
    // Passes the loaded hero when the cast has one, so madePortrait loads sprites itself only when
    // none is loaded.
    if (const auto loaded = cast_.find(performer.id); loaded != cast_.end())
        hero = loaded->second.hero;
    // The side is fixed from the display scale when the closure is made, not when it runs.
    return [performer, folder = assets_->resources() / performer.sprite, hero,
               side = pixelsFor(portraitPoints, displayScale_)] { return madePortrait(performer, folder, hero, side); };
}

int PellowmarModel::scenePictureGeneration(qint64 scene) const
{
    return pictures_->generation(SceneAssets::backgroundKey(scene));
}

int PellowmarModel::portraitGeneration(const QString& performer) const
{
    const std::string id = stdText(performer);
    // The two generations are summed, so a change to either picture changes the value.
    return pictures_->generation(portraitKey(id)) + pictures_->generation(pickerPortraitKey(id));
}

QImage PellowmarModel::brandImage(BrandImage image) const { return brand_.image(image); }

QImage PellowmarModel::portrait(const QString& performer)
{
    const std::string id = stdText(performer);
    auto known = listedPerformer(id);
    if (!known)
        known = PerformerDirectory::performer(id);
    return known ? portrait(*known) : clearPicture();
}

QImage PellowmarModel::portrait(const Performer& performer)
{
    if (const auto cached = portraits_.find(performer.id); cached != portraits_.end())
        return cached->second;
    const std::optional<QImage> made = pictures_->take(portraitKey(performer.id), portraitDecoding(performer));
    // While take has no image, a clear picture is returned and nothing is cached, so the next call
    // asks again.
    if (!made)
        return clearPicture();
    portraits_.insert_or_assign(performer.id, *made);
    return *made;
}

QImage PellowmarModel::pickerPortrait(const QString& performer)
{
    const std::string id = stdText(performer);
    auto known = listedPerformer(id);
    if (!known)
        known = PerformerDirectory::performer(id);
    return known ? pickerPortrait(*known) : clearPicture();
}

QImage PellowmarModel::pickerPortrait(const Performer& performer)
{
    // Same caching as portrait, but keyed in pickerPortraits_.
    if (const auto cached = pickerPortraits_.find(performer.id); cached != pickerPortraits_.end())
        return cached->second;
    std::optional<QImage> trimmed;
    if (const auto cached = portraits_.find(performer.id); cached != portraits_.end())
        trimmed = cached->second;
    // The closure uses the cached trimmed portrait when there is one, and otherwise runs the full
    // portrait decode itself. Either way it crops to the visible part and reduces to the picker
    // side.
    auto decode = [trimmed, portrait = portraitDecoding(performer), side = pixelsFor(pickerPortraitPoints, displayScale_),
                      pixelArt = performer.pixelArt] {
        return reducedTo(croppedToVisible(trimmed ? *trimmed : portrait()), side, pixelArt);
    };
    const std::optional<QImage> made = pictures_->take(pickerPortraitKey(performer.id), std::move(decode));
    if (!made)
        return clearPicture();
    pickerPortraits_.insert_or_assign(performer.id, *made);
    return *made;
}

} // namespace pellowmar
