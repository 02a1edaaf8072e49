/*
 * Play time is the sum of finished running stretches (elapsed_) plus the stretch since epoch_,
 * which is set only while playing and not suspended. Rounds follow one another from roundStart_;
 * each spans the plan's window, plus the rest interval when it exits offstage. update advances
 * rounds, reports rest changes, re-arms the rest timer and wakes the views, and every setter ends
 * by calling it. The plan is built lazily and dropped by setStage.
 */
#include "stage/stage-player.h"

#include "stage/stage-geometry.h"

#include <algorithm>

namespace pellowmar {

namespace {

// Copies the cast's entry for the performer, or `otherwise` when the cast has none; setStage
// passes the current materials, so a performer without an entry keeps them.
HeroMaterials castEntry(const std::map<std::string, HeroMaterials>& cast, const std::string& performer,
    const HeroMaterials& otherwise)
{
    auto it = cast.find(performer);
    return it == cast.end() ? otherwise : it->second;
}

} // namespace

StagePlayer::StagePlayer(DesktopComposition composition, std::shared_ptr<const SceneAssets> assets,
    HeroMaterials materials, std::map<std::string, HeroMaterials> cast, std::shared_ptr<StageClock> clock,
    ChoreographyFactory factory, StageTimeline* timeline)
    : composition_(std::move(composition))
    , geometry_(defaultStageGeometry(composition_.grid))
    , characterSize_(geometry_.characterSize())
    , assets_(std::move(assets))
    , materials_(castEntry(cast, composition_.performer, materials))
    , cast_(std::move(cast))
    , clock_(std::move(clock))
    , factory_(std::move(factory))
    , timeline_(timeline)
    , self_(std::make_shared<StagePlayer*>(this))
{
}

StagePlayer::~StagePlayer() { *self_ = nullptr; }

const RoundPlan& StagePlayer::plan()
{
    if (!cachedPlan_)
        cachedPlan_ = timeline_->plan(composition_, geometry_, characterSize_, materials_.hero, factory_);
    return *cachedPlan_;
}

// For example, with elapsed_ at 5 and epoch_ set 2 seconds ago, this gives 7; with no epoch, it
// stays at 5.
double StagePlayer::playTime() const { return epoch_ ? elapsed_ + (clock_->now() - *epoch_) : elapsed_; }

StagePlayer::Window StagePlayer::roundWindow()
{
    const RoundPlan& p = plan();
    // A round that enters offstage starts at 0 instead of the loop start. One that exits offstage
    // runs to the plan's end instead of the loop end.
    return {entersOffstage_ ? 0.0 : p.loop.lowerBound, exitsOffstage_ ? p.duration : p.loop.upperBound};
}

double StagePlayer::roundDuration()
{
    const Window window = roundWindow();
    return window.end - window.start;
}

std::optional<double> StagePlayer::roundPosition()
{
    const Window window = roundWindow();
    const double t = playTime() - roundStart_;
    // A time before the round start is clamped to the window start, and a zero-length window
    // always means resting. With window [2, 6], t = 1.5 gives 3.5, and t = 4 gives none.
    if (window.end - window.start > t)
        return window.start + std::max(t, 0.0);
    return std::nullopt;
}

std::optional<double> StagePlayer::timeUntilNextRound()
{
    if (roundPosition())
        return std::nullopt;
    const double next = roundStart_ + roundDuration() + (exitsOffstage_ ? restInterval_ : 0);
    return std::max(next - playTime(), 0.0);
}

void StagePlayer::update()
{
    for (int i = 0; i < maxAdvancesPerUpdate; ++i) {
        // Each pass ends one round whose whole span has passed. The next round enters offstage
        // exactly when this one exited offstage, and it exits offstage whenever a rest interval is
        // set. A zero or NaN span stops the loop, since it could never pass.
        const double span = roundDuration() + (exitsOffstage_ ? restInterval_ : 0);
        if (!(span > 0) || span > playTime() - roundStart_)
            break;
        roundStart_ += span;
        ++round_;
        entersOffstage_ = exitsOffstage_;
        exitsOffstage_ = restInterval_ > 0;
    }

    const bool resting = !roundPosition();
    if (resting != wasResting_) {
        wasResting_ = resting;
        if (onRestChange_)
            onRestChange_(resting);
    }

    // The timer is dropped on every update and armed again only while playing and active, so a
    // paused or suspended player gets no wake-ups.
    restTimer_.reset();
    if (playing_ && systemActive_) {
        // A round that takes no time can never end a rest: a timer would only
        // wake the player again and again to find nothing to do.
        const double span = roundDuration() + (exitsOffstage_ ? restInterval_ : 0);
        if (auto t = timeUntilNextRound(); t && span > 0) {
            std::weak_ptr<StagePlayer*> weak = self_;
            // The extra 10 ms makes the timer fire just after the rest ends. The delay is kept
            // between 50 ms and one day.
            restTimer_ = clock_->scheduleOnce(std::clamp(*t + 0.01, 0.05, maxRestTimerDelay), [weak] {
                if (auto self = weak.lock(); self && *self)
                    (*self)->update();
            });
        }
    }

    // A view may register or go away while being woken; work on a copy.
    const auto views = views_;
    for (const auto& weak : views)
        if (auto view = weak.lock())
            view->refreshDisplayLink();
}

void StagePlayer::restartRound()
{
    roundStart_ = playTime();
    entersOffstage_ = true;
    exitsOffstage_ = restInterval_ > 0;
    update();
}

void StagePlayer::setStage(DesktopComposition composition, std::optional<StageGeometry> geometry)
{
    composition_ = std::move(composition);
    geometry_ = geometry ? std::move(*geometry) : defaultStageGeometry(composition_.grid);
    materials_ = castEntry(cast_, composition_.performer, materials_);
    characterSize_ = geometry_.characterSize();
    round_ = 0;
    cachedPlan_.reset();
    restartRound();
}

void StagePlayer::foldRunningStretch()
{
    if (epoch_)
        elapsed_ += clock_->now() - *epoch_;
}

void StagePlayer::setPlaying(bool playing, bool restartIfResting)
{
    // This is checked before play time resumes, so a resting player that starts again begins a new
    // round now instead of waiting out its rest.
    if (playing && !playing_ && restartIfResting && isResting())
        restartRound();
    foldRunningStretch();
    if (playing && systemActive_)
        epoch_ = clock_->now();
    else
        epoch_.reset();
    playing_ = playing;
    update();
}

void StagePlayer::setSuspended(bool suspended)
{
    // Returns when nothing changes: a suspend while already inactive, or a resume while already
    // active.
    if (suspended != systemActive_)
        return;
    if (!suspended) {
        if (playing_)
            epoch_ = clock_->now();
    } else {
        foldRunningStretch();
        epoch_.reset();
    }
    systemActive_ = !suspended;
    update();
}

void StagePlayer::registerView(std::weak_ptr<StagePlayerView> view)
{
    std::erase_if(views_, [](const auto& weak) { return weak.expired(); });
    views_.push_back(std::move(view));
}

} // namespace pellowmar
