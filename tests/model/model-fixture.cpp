#include "tests/model/model-fixture.h"

#include "base/file.h"
#include "content/content-catalog-loading.h"
#include "tests/content/content-fixtures.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <stdexcept>

namespace pellowmar::test {

namespace {

class ManualTimer final : public StageTimer {
public:
    explicit ManualTimer(std::shared_ptr<bool> alive)
        : alive_(std::move(alive))
    {
    }
    ~ManualTimer() override { *alive_ = false; }

private:
    std::shared_ptr<bool> alive_;
};

void writeBrand(const TempDir& resources)
{
    const char* files[] = {"wordmark.png", "wordmark-ja.png", "tagline-zh.png", "tagline-ja.png", "symbol.png"};
    int shade = 0;
    for (const char* file : files) {
        QImage image(4, 2, QImage::Format_ARGB32);
        image.fill(QColor(shade, 0, 0));
        shade += 40;
        const auto path = resources / "Brand" / file;
        std::filesystem::create_directories(path.parent_path());
        if (!image.save(QString::fromStdString(path.string()), "PNG"))
            throw std::runtime_error("cannot write a brand picture");
    }
}

Json withLayouts(Json listing, std::vector<std::string> layouts)
{
    listing["layouts"] = layouts;
    return listing;
}

} // namespace

std::unique_ptr<StageTimer> ManualClock::scheduleOnce(double seconds, std::function<void()> fire)
{
    auto alive = std::make_shared<bool>(true);
    pending_.push_back({time + seconds, next_++, std::move(fire), alive});
    return std::make_unique<ManualTimer>(alive);
}

void ManualClock::advance(double seconds)
{
    const double end = time + seconds;
    for (;;) {
        std::erase_if(pending_, [](const Pending& p) { return !*p.alive; });
        auto due = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
            return a.at != b.at ? a.at < b.at : a.order < b.order;
        });
        if (due == pending_.end() || due->at > end)
            break;
        Pending fired = std::move(*due);
        pending_.erase(due);
        time = std::max(time, fired.at);
        if (*fired.alive)
            fired.fire();
    }
    time = end;
}

std::size_t ManualClock::armedCount() const
{
    return static_cast<std::size_t>(std::count_if(pending_.begin(), pending_.end(), [](const Pending& p) { return *p.alive; }));
}

ModelFixture::ModelFixture()
{
    for (std::int64_t id = 1; id <= 6; ++id)
        content.scenes.push_back(makeScene(id, "alpha", "a" + std::to_string(id)));
    for (std::int64_t id = 11; id <= 14; ++id)
        content.scenes.push_back(makeScene(id, "beta", "b" + std::to_string(id)));
    for (std::int64_t id = 21; id <= 24; ++id)
        content.scenes.push_back(makeScene(id, "story", "s" + std::to_string(id)));

    Json beta = withLayouts(documentListing("beta", 1, {11, 12, 13, 14}), {"2x2", "3x3"});
    beta["openingGrid"] = "2x2";
    Json story = withLayouts(documentListing("story", 2, {21, 22, 23, 24}), {"2x2"});
    story["category"] = "storyShuffle";
    story["story"] = {{"id", "tale"}, {"grid", "2x2"}, {"scenes", {21, 22, 23, 24}}, {"pairs", {{0, 1}}}};
    content.listings = std::vector<Json> {
        withLayouts(documentListing("alpha", 0, {1, 2, 3, 4, 5, 6}), {"1x2", "2x2", "2x3", "3x3", "3x2"}), beta,
        story};
    content.writeIndex();
    content.writePictures({1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 21, 22, 23, 24});
    for (const char* id : {"alpha", "beta", "story"})
        content.writeSprite(std::string(id) + "-sprite", id);
    writeBrand(resources);
    // The launch installs the version's directory before the model starts, so
    // that stored arrangements of its performers read back.
    loadContentCatalog(content.catalogFile(), true);
}

ModelFixture::~ModelFixture() = default;

SystemServices ModelFixture::services()
{
    SystemServices services;
    services.screenCapture = [this] { return captureAllowed; };
    services.requestScreenCapture = [log = log] { ++log->captureRequests; };
    services.reloadWidgets = [log = log] { ++log->reloads; };
    services.loginItemEnabled = [this] { return loginEnabled; };
    services.setLoginItem = [this](bool on) {
        log->loginRequests.push_back(on);
        if (loginFailure)
            throw std::runtime_error(*loginFailure);
        loginEnabled = on;
    };
    services.reduceMotion = [this] { return reduceMotion; };
    services.uptime = [clock = clock] { return clock->now(); };
    services.terminate = [log = log] { ++log->terminations; };
    return services;
}

ModelStart ModelFixture::inputs()
{
    ModelStart start;
    start.contentFolder = content.path();
    start.resourcesFolder = resources.path();
    start.storeRoot = container.path();
    start.defaults = defaults;
    start.services = services();
    start.content = contentHooks;
    start.feedback = clicks;
    start.clock = clock;
    return start;
}

std::unique_ptr<PellowmarModel> ModelFixture::start() { return PellowmarModel::start(inputs()); }

void ModelFixture::writeState(std::string_view name, std::string_view bytes) const
{
    container.write(std::filesystem::path(SharedStore::stateFolderPath) / name, bytes);
}

std::optional<std::string> ModelFixture::readState(std::string_view name) const
{
    return readFileIfExists(store.stateFile(name));
}

DesktopComposition ModelFixture::alphaOn3x3() { return {"alpha", {3, 3}, {1, 2, 3, 4, 5, 6, 1, 2, 3}}; }

} // namespace pellowmar::test
