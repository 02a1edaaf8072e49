#pragma once
// The clock of the desktop performance: which round is being performed and at
// which position of its plan, or whether the performer is resting. Qt-free; the
// time comes from a StageClock. Main thread only.
#include "content/desktop-composition.h"
#include "performance/round-plan.h"
#include "performance/stage-geometry.h"
#include "stage/hero-materials.h"
#include "stage/stage-player-clock.h"
#include "stage/stage-timeline.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

class SceneAssets;

// What the player wakes whenever its answer may have changed (a stage view).
class StagePlayerView {
public:
    virtual ~StagePlayerView() = default;
    virtual void refreshDisplayLink() = 0;
};

class StagePlayer {
public:
    // A round longer than this many advances per update() is caught up over
    // later calls, so one call after a very long stretch stays cheap.
    static constexpr int maxAdvancesPerUpdate = 1000;
    // The rest timer is never armed for longer than this; a longer rest is
    // re-armed for the remainder when it fires. Timers of the platform take
    // whole milliseconds in an int, and a rest may be very long.
    static constexpr double maxRestTimerDelay = 24 * 60 * 60;

    StagePlayer(DesktopComposition composition, std::shared_ptr<const SceneAssets> assets, HeroMaterials materials,
        std::map<std::string, HeroMaterials> cast, std::shared_ptr<StageClock> clock, ChoreographyFactory factory,
        StageTimeline* timeline = &StageTimeline::shared());
    ~StagePlayer();
    StagePlayer(const StagePlayer&) = delete;
    StagePlayer& operator=(const StagePlayer&) = delete;

    const DesktopComposition& composition() const { return composition_; }
    const StageGeometry& geometry() const { return geometry_; }
    double characterSize() const { return characterSize_; }
    const std::shared_ptr<const SceneAssets>& assets() const { return assets_; }
    const HeroMaterials& materials() const { return materials_; }
    std::map<std::string, HeroMaterials>& cast() { return cast_; }
    int round() const { return round_; }
    bool isPlaying() const { return playing_; }
    bool isSystemActive() const { return systemActive_; }
    bool hasRestTimer() const { return restTimer_ != nullptr; }
    StageClock& clock() const { return *clock_; }

    double restInterval() const { return restInterval_; }
    // The owner calls update() afterwards.
    void setRestInterval(double seconds) { restInterval_ = seconds; }
    // Told the new resting state whenever it changes.
    void setOnRestChange(std::function<void(bool)> callback) { onRestChange_ = std::move(callback); }

    // The round plan of the current stage, built (or taken from the memo) once
    // per stage.
    const RoundPlan& plan();
    // Play time: frozen while paused or suspended.
    double playTime() const;
    double roundDuration();
    // The position in the plan now, or none while resting.
    std::optional<double> roundPosition();
    bool isResting() { return !roundPosition().has_value(); }
    // While resting, the seconds until the next round (at least 0).
    std::optional<double> timeUntilNextRound();

    // Advances rounds, reports the resting state, re-arms the rest timer and
    // wakes the views.
    void update();
    void restartRound();
    // A new stage: a fresh first round that enters now. Without a geometry the
    // default grid of the composition's grid.
    void setStage(DesktopComposition composition, std::optional<StageGeometry> geometry = std::nullopt);
    void setPlaying(bool playing, bool restartIfResting);
    void setSuspended(bool suspended);
    // Views are held weakly; released views are dropped at the next register.
    void registerView(std::weak_ptr<StagePlayerView> view);
    // Registered views, released ones not yet dropped included.
    std::size_t viewCount() const { return views_.size(); }

private:
    struct Window {
        double start = 0;
        double end = 0;
    };
    Window roundWindow();
    void foldRunningStretch();

    DesktopComposition composition_;
    StageGeometry geometry_;
    double characterSize_ = 0;
    std::shared_ptr<const SceneAssets> assets_;
    HeroMaterials materials_;
    std::map<std::string, HeroMaterials> cast_;
    double elapsed_ = 0;
    std::optional<double> epoch_;
    double roundStart_ = 0;
    bool entersOffstage_ = true;
    bool exitsOffstage_ = false;
    int round_ = 0;
    std::unique_ptr<StageTimer> restTimer_;
    bool systemActive_ = true;
    bool playing_ = false;
    double restInterval_ = 0;
    std::function<void(bool)> onRestChange_;
    bool wasResting_ = false;
    std::optional<RoundPlan> cachedPlan_;
    std::vector<std::weak_ptr<StagePlayerView>> views_;

    std::shared_ptr<StageClock> clock_;
    ChoreographyFactory factory_;
    StageTimeline* timeline_;
    // The rest timer's task holds this weakly, so a player that is gone is
    // neither kept alive nor updated.
    std::shared_ptr<StagePlayer*> self_;
};

} // namespace pellowmar
