#pragma once
// A model started on content written by the test: a content version with
// three performers (free "alpha", free "beta" with an opening grid, and
// "story" with one swap pair), brand pictures, a container for the shared
// store, user defaults in memory, a table of system services that records
// what it is asked, and a clock the test moves by hand.
#include "model/click-sounds.h"
#include "content-store/content-library.h"
#include "model/content-hooks.h"
#include "model/pellowmar-model.h"
#include "stage/stage-player-clock.h"
#include "store/shared-store.h"
#include "tests/content/content-catalog-loading-fixtures.h"
#include "tests/support/async-test.h"
#include "tests/support/fake-defaults.h"
#include "tests/support/temp-dir.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pellowmar::test {

// Timers fire when the test moves the time past them, in time order.
class ManualClock final : public StageClock {
public:
    double time = 500;

    double now() const override { return time; }
    std::unique_ptr<StageTimer> scheduleOnce(double seconds, std::function<void()> fire) override;
    void advance(double seconds);
    std::size_t armedCount() const;

private:
    struct Pending {
        double at = 0;
        std::uint64_t order = 0;
        std::function<void()> fire;
        std::shared_ptr<bool> alive;
    };
    std::vector<Pending> pending_;
    std::uint64_t next_ = 0;
};

// What the services table was asked.
struct ServiceLog {
    int reloads = 0;
    int terminations = 0;
    int captureRequests = 0;
    std::vector<bool> loginRequests;
};

struct ClickLog final : public ClickSounds {
    bool enabled = false;
    std::vector<ClickTone> played;
    int silenced = 0;
    void setEnabled(bool on) override { enabled = on; }
    void play(ClickTone tone) override
    {
        if (enabled)
            played.push_back(tone);
    }
    void silence() override { ++silenced; }
};

inline std::shared_ptr<FakeDefaults> chineseDefaults()
{
    auto defaults = std::make_shared<FakeDefaults>();
    defaults->set("language", "zh-Hans");
    return defaults;
}

// Content hooks whose installs wait until the test releases them, and whose
// storage scan answers what the test gives it.
class FakeContentHooks final : public ContentHooks {
public:
    struct Install {
        std::string performer;
        std::function<void(double)> progress;
        std::function<void()> release;
        CancellationToken token;
    };

    std::filesystem::path folder; // what an install answers
    std::vector<Install> installs;
    // Thrown by the next install that is released.
    std::exception_ptr installFailure;
    int prunes = 0;
    std::vector<LocalContentEntry> entries;
    std::exception_ptr scanFailure;
    mutable std::vector<std::string> removed;
    std::exception_ptr removalFailure;
    // While set, the scan and the removal wait on their worker thread, so
    // that the test sees the model in the middle of them.
    std::shared_ptr<std::atomic<bool>> holdWork = std::make_shared<std::atomic<bool>>(false);

    QCoro::Task<std::shared_ptr<const VersionIndex>> installPerformer(Performer performer, std::function<void(double)> progress,
        CancellationToken token) override;
    QCoro::Task<> pruneUnusedPerformers() override;
    std::vector<LocalContentEntry> storageEntries(const SharedStore& store, const CancellationToken& token) const override;
    void removePerformerFiles(const SharedStore& store, const std::string& performer) const override;
};

// Runs the event loop for a while: lets late results arrive, if they would.
void spinFor(int milliseconds);

class ModelFixture {
public:
    ModelFixture();
    ~ModelFixture();

    // The content version, the brand pictures and the container.
    VersionFolder content;
    TempDir resources;
    TempDir container;
    SharedStore store {container.path()};

    // The tests read the Simplified Chinese source texts.
    std::shared_ptr<FakeDefaults> defaults = chineseDefaults();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ClickLog> clicks = std::make_shared<ClickLog>();
    std::shared_ptr<ServiceLog> log = std::make_shared<ServiceLog>();
    bool captureAllowed = true;
    bool loginEnabled = false;
    // Read on worker threads, which may outlast the fixture.
    std::shared_ptr<std::atomic<bool>> reduceMotion = std::make_shared<std::atomic<bool>>(false);
    bool systemTray = true;
    // When set, setLoginItem throws it.
    std::optional<std::string> loginFailure;
    std::shared_ptr<FakeContentHooks> contentHooks = std::make_shared<FakeContentHooks>();
    std::unique_ptr<ContentLibrary> library;

    // Adds a performer to the content: its listing (from documentListing),
    // a scene of its own for each id, the pictures and its sprite folder.
    void addPerformer(Json listing);

    // Serves the content from a content library: the version's manifest lists
    // every file, and the model loads performers on demand.
    void useLibrary();

    SystemServices services();
    ModelStart inputs();
    std::unique_ptr<PellowmarModel> start();

    // Writes a state file of the container.
    void writeState(std::string_view name, std::string_view bytes) const;
    std::optional<std::string> readState(std::string_view name) const;

    // Compositions of the test content.
    static DesktopComposition alphaOn3x3();
};

} // namespace pellowmar::test
