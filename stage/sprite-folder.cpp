/*
 * Decodes the sprite folder's JSON files into records through JsonReader and JsonCoding, then
 * checks them. checkSpriteClips matches each requested clip name across the layout, animation and
 * registration rows, and throws SpriteLoadError at the first rule that fails. The path helpers
 * resolve "." and ".." lexically and refuse any name that would leave the folder.
 */
#include "stage/sprite-folder.h"

#include "base/json.h"
#include "content/content-text-bounds.h"
#include "stage/sprite-load-error.h"

#include <cmath>

namespace pellowmar {

// The sprite folder records are only read, so they decode through fromJson
// alone.
template <class T>
    requires(requires(const Json& json) {
        { T::fromJson(json) } -> std::same_as<T>;
    } && !JsonRecord<T>)
struct JsonCoding<T> {
    // Chosen for any type with a static fromJson returning itself that is not a JsonRecord.
    static T read(const Json& json) { return T::fromJson(json); }
};

template <>
struct JsonCoding<SpriteRegistration> {
    // Only anchor and displayScale are required. Every other measurement stays empty when its key
    // is absent, and the checks below pass an empty airLift, bodyBounds or
    // calibratedStandingHeight.
    static SpriteRegistration read(const Json& json)
    {
        const JsonReader r(json);
        SpriteRegistration g;
        g.anchor = r.required<std::vector<double>>("anchor");
        g.displayScale = r.required<double>("displayScale");
        g.airLift = r.optional<double>("airLift");
        g.grip = r.optional<std::vector<double>>("grip");
        g.centre = r.optional<std::vector<double>>("centre");
        g.contact = r.optional<std::vector<double>>("contact");
        g.extent = r.optional<std::vector<double>>("extent");
        g.shift = r.optional<std::vector<double>>("shift");
        g.widgetAnchor = r.optional<std::vector<double>>("widgetAnchor");
        g.bodyBounds = r.optional<std::vector<double>>("bodyBounds");
        g.calibratedStandingHeight = r.optional<double>("calibratedStandingHeight");
        g.inkBounds = r.optional<std::vector<double>>("inkBounds");
        g.silhouette = r.optional<std::vector<double>>("silhouette");
        g.anatomyBounds = r.optional<std::vector<double>>("anatomyBounds");
        g.presenceSamples = r.optional<std::vector<std::vector<double>>>("presenceSamples");
        return g;
    }
};

template <>
struct JsonCoding<SpritePerformance::Timing> {
    static SpritePerformance::Timing read(const Json& json)
    {
        const JsonReader r(json);
        return {r.required<std::vector<std::int64_t>>("forward"), r.required<std::vector<std::int64_t>>("return"),
            r.required<std::int64_t>("settle")};
    }
};

template <>
struct JsonCoding<SpritePerformance> {
    static SpritePerformance read(const Json& json)
    {
        const JsonReader r(json);
        return {r.required<std::string>("name"), r.required<SpritePerformance::Timing>("timing")};
    }
};

namespace {

bool isUnitValue(double value)
{
    // NaN and infinities fail isfinite; 0 and 1 themselves are in range.
    return std::isfinite(value) && value >= 0 && value <= 1;
}

bool isUnitList(const std::vector<double>& values, std::size_t count)
{
    // A wrong count fails before any value is looked at.
    if (values.size() != count)
        return false;
    for (double v : values)
        if (!isUnitValue(v))
            return false;
    return true;
}

bool frameFits(const SpriteRect& rect, const SpriteRegistration& g, std::int64_t sheetWidth, std::int64_t sheetHeight)
{
    // The anchor must be two unit values, and airLift, when present, may be as low as -1.
    // displayScale must lie in [0.1, 10], so 0.05 or NaN fail.
    if (!rect.liesOn(sheetWidth, sheetHeight) || !isUnitList(g.anchor, 2))
        return false;
    if (g.airLift && !(std::isfinite(*g.airLift) && std::abs(*g.airLift) <= 1))
        return false;
    return std::isfinite(g.displayScale) && g.displayScale >= 0.1 && g.displayScale <= 10;
}

bool bodyBoundsValid(const SpriteRegistration& g)
{
    if (!g.bodyBounds)
        return true;
    const auto& b = *g.bodyBounds;
    // The four values are two corners, each inside [0, 1], with the second strictly past the
    // first. For example, [0.2, 0.1, 0.2, 0.9] fails because both x values are 0.2.
    return isUnitList(b, 4) && b[0] < b[2] && b[1] < b[3];
}

bool standingHeightValid(const SpriteRegistration& g)
{
    if (!g.calibratedStandingHeight)
        return true;
    const double h = *g.calibratedStandingHeight;
    // Zero is refused, but 1 is allowed.
    return std::isfinite(h) && h > 0 && h <= 1;
}

// Seconds per frame, or none when the row's timing is unusable.
std::optional<std::vector<double>> frameDurations(const SpriteManifest::Animation::Row& row)
{
    std::vector<double> durations;
    // Explicit durations replace fps and must number exactly `frames`. Example: durations_ms [100,
    // 50] gives 0.1 s and 0.05 s.
    if (row.durationsMs) {
        if (std::int64_t(row.durationsMs->size()) != row.frames)
            return std::nullopt;
        durations.reserve(row.durationsMs->size());
        for (double ms : *row.durationsMs)
            durations.push_back(ms / 1000);
    } else {
        // Without them each frame lasts 1/fps: fps 12 with 3 frames gives three durations of about
        // 0.0833 s.
        durations.assign(static_cast<std::size_t>(row.frames), 1 / row.fps);
    }
    double sum = 0;
    for (double d : durations) {
        // !(d > 0) also catches NaN, so a zero, negative or NaN entry fails here.
        if (!std::isfinite(d) || !(d > 0))
            return std::nullopt;
        sum += d;
    }
    // Each duration can be finite while their sum overflows to infinity, so the total is checked
    // as well.
    if (!std::isfinite(sum))
        return std::nullopt;
    return durations;
}

} // namespace

bool SpriteRect::liesOn(std::int64_t sheetWidth, std::int64_t sheetHeight) const
{
    // The test x <= sheetWidth - w, after w <= sheetWidth, avoids computing x + w for huge x. On a
    // 10-wide sheet, w 4 allows x from 0 to 6.
    return x >= 0 && y >= 0 && w >= 1 && h >= 1 && w <= sheetWidth && h <= sheetHeight && x <= sheetWidth - w
        && y <= sheetHeight - h;
}

SpriteRect SpriteRect::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::int64_t>("x"), r.required<std::int64_t>("y"), r.required<std::int64_t>("w"),
        r.required<std::int64_t>("h")};
}

SpriteManifest::Layout SpriteManifest::Layout::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::int64_t>("sheetWidth"), r.required<std::int64_t>("sheetHeight"),
        r.required<std::map<std::string, std::vector<SpriteRect>>>("rows")};
}

SpriteManifest::Animation::Row SpriteManifest::Animation::Row::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::int64_t>("frames"), r.required<double>("fps"), r.required<bool>("loop"),
        r.optional<std::vector<double>>("durations_ms")};
}

SpriteManifest::Animation SpriteManifest::Animation::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::map<std::string, Row>>("rows")};
}

SpriteManifest SpriteManifest::fromJson(const Json& json)
{
    const JsonReader r(json);
    SpriteManifest m;
    m.spriteSheetAlpha = r.required<std::string>("sprite_sheet_alpha");
    m.frameLayout = r.required<Layout>("frame_layout");
    m.animation = r.required<Animation>("animation");
    // Performances and supporting clips default to empty when their keys are absent.
    m.performances = r.optional<std::map<std::string, SpritePerformance>>("performances", {});
    // A performance's name titles the free route's act, which no view shows.
    for (auto& [key, performance] : m.performances) {
        // A name that does not fit the name text rules is logged and cleared rather than failing
        // the read.
        if (!fitsContentText(performance.name.str(), ContentTextKind::name)) {
            logUnusedContentText("manifest.json", "the name" + namedInLog(" of performance", key),
                performance.name.str(), ContentTextKind::name);
            performance.name = {};
        }
    }
    m.supportingClips = r.optional<std::vector<std::string>>("supporting_clips", {});
    return m;
}

SpriteRegistrations SpriteRegistrations::fromJson(const Json& json)
{
    const JsonReader r(json);
    SpriteRegistrations g;
    g.rows = r.required<std::map<std::string, std::vector<SpriteRegistration>>>("rows");
    g.landingOffset = r.required<double>("landingOffset");
    g.climbGripX = r.optional<double>("climbGripX");
    g.palms = r.optional<std::vector<double>>("palms");
    return g;
}

std::optional<Point> SpriteRegistrations::palmsPoint() const
{
    if (!palms || palms->size() != 2)
        return std::nullopt;
    for (double v : *palms)
        if (!std::isfinite(v) || !(std::abs(v) < 1))
            return std::nullopt;
    return Point {(*palms)[0], (*palms)[1]};
}

ScenePatchListing ScenePatchListing::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::int64_t>("scene"), r.required<std::vector<double>>("rect"),
        r.required<std::vector<std::string>>("states")};
}

std::optional<Rect> ScenePatchListing::checkedRect() const
{
    // Any count other than four, or any value outside [0, 1] or not finite, gives none.
    if (!isUnitList(rect, 4))
        return std::nullopt;
    return Rect {rect[0], rect[1], rect[2], rect[3]};
}

ScenePatchListings decodePatchListings(const Json& json)
{
    return pellowmar::fromJson<ScenePatchListings>(json);
}

ScenePropAtlas ScenePropAtlas::fromJson(const Json& json)
{
    const JsonReader r(json);
    return {r.required<std::string>("atlas"), r.required<std::map<std::string, std::vector<std::int64_t>>>("images")};
}

std::optional<SpriteRect> propRect(const std::vector<std::int64_t>& values, std::int64_t atlasWidth,
    std::int64_t atlasHeight)
{
    if (values.size() != 4)
        return std::nullopt;
    const SpriteRect rect {values[0], values[1], values[2], values[3]};
    if (!rect.liesOn(atlasWidth, atlasHeight))
        return std::nullopt;
    return rect;
}

std::vector<CheckedClip> checkSpriteClips(const SpriteManifest& manifest, const SpriteRegistrations& registrations,
    const std::vector<std::string>& clips)
{
    const std::int64_t sheetWidth = manifest.frameLayout.sheetWidth;
    const std::int64_t sheetHeight = manifest.frameLayout.sheetHeight;
    std::vector<CheckedClip> checked;
    checked.reserve(clips.size());
    for (const std::string& name : clips) {
        const auto rects = manifest.frameLayout.rows.find(name);
        const auto row = manifest.animation.rows.find(name);
        const auto marks = registrations.rows.find(name);
        // Example: 8 rects with frames 8 but only 7 registrations throws here. So does a
        // non-positive or NaN fps, or a missing or empty row.
        if (rects == manifest.frameLayout.rows.end() || rects->second.empty() || row == manifest.animation.rows.end()
            || row->second.frames != std::int64_t(rects->second.size()) || !std::isfinite(row->second.fps)
            || !(row->second.fps > 0) || marks == registrations.rows.end()
            || std::int64_t(marks->second.size()) != row->second.frames)
            throw SpriteLoadError(name + " 的帧数、节奏或定位数据不完整");

        // This runs only after the counts match, so frameDurations can take frames as the size of
        // the rect list.
        auto durations = frameDurations(row->second);
        if (!durations)
            throw SpriteLoadError(name + " 的帧时长无效");

        // Frames are checked in order and named one-based in the message. Placement and anchor
        // come first, then body bounds, then standing height.
        for (std::size_t i = 0; i < rects->second.size(); ++i) {
            const SpriteRect& rect = rects->second[i];
            const SpriteRegistration& g = marks->second[i];
            const std::string frame = name + " 第 " + std::to_string(i + 1);
            if (!frameFits(rect, g, sheetWidth, sheetHeight))
                throw SpriteLoadError(frame + " 帧超出画布或定位无效");
            if (!bodyBoundsValid(g))
                throw SpriteLoadError(frame + " 帧的身体测量无效");
            if (!standingHeightValid(g))
                throw SpriteLoadError(frame + " 帧的站立体型校准无效");
        }
        // The layout's rects are copied in frame order, repeats included.
        checked.push_back({name, rects->second, std::move(*durations), row->second.loop});
    }
    return checked;
}

std::optional<std::filesystem::path> fileDirectlyIn(const std::filesystem::path& folder, const std::string& name)
{
    // A name like "../x", "a/b" or an absolute path gets a different parent and is refused. A name
    // of "", "." or "a/.." normalises to the folder itself, which has no file name.
    const std::filesystem::path base = folder.lexically_normal();
    std::filesystem::path file = (base / name).lexically_normal();
    if (file.parent_path() != base || !file.has_filename())
        return std::nullopt;
    return file;
}

std::optional<std::filesystem::path> patchStateFile(const std::filesystem::path& folder, const std::string& patch,
    const std::string& state)
{
    // Trailing slashes are dropped so that the prefix test compares the folder itself; a lone "/"
    // is kept.
    std::string base = folder.lexically_normal().string();
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    // patch and state are joined as text, so any slashes or ".." inside them are resolved together
    // with the rest of the path.
    std::filesystem::path file = (folder / ("patches/" + patch + "/" + state + ".png")).lexically_normal();
    const std::string text = file.string();
    // The file must start with the base followed by '/'. With base "/a/f", the file "/a/foo/x"
    // shares the prefix but fails on the 'o'.
    if (text.size() <= base.size() + 1 || text.compare(0, base.size(), base) != 0 || text[base.size()] != '/')
        return std::nullopt;
    return file;
}

} // namespace pellowmar
