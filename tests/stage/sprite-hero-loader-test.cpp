/*
 * Checks how loadSpriteHero reads a sprite folder: a manifest, a registration file, optional patch
 * and prop lists, an optional performance document, and the pictures these name. SpriteFolder
 * holds one valid folder as editable JSON and pixels. Each test edits it, writes it into a TempDir
 * and loads from the manifest path that write returns. The table-driven suites turn each load into
 * one text through loadOutcome, so a case expects either "loaded", the loader's own message, or a
 * marker for the kind of exception that escaped. The later tests look inside a loaded hero at clip
 * timing, cut frames and the shared frame cache, and at patches, props and the performance
 * document. The last tests pick frames by time or by index.
 */
#include "stage/sprite-hero-loader.h"

#include "base/file.h"
#include "base/json.h"
#include "content/content-file-limits.h"
#include "png-builder.h"
#include "tests/content/picture-fixtures.h"
#include "stage/sprite-frames.h"
#include "stage/sprite-load-error.h"
#include "stage/sprite-png-decoder.h"
#include "tests/performance/fixtures.h"
#include "tests/support/fifo-trap.h"
#include "tests/support/temp-dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace pellowmar {
namespace {

using test::RgbaPixels;

// A small, valid sprite folder: a 64 x 32 sheet with the clips "walk" (two
// frames), "idle" (one frame) and "jump" (two frames, the second ending on the
// sheet's right and bottom edges).
struct SpriteFolder {
    // The sheet path, the frame rectangles of each clip together with the declared sheet size, and
    // the timing of each clip. The constructor fills these with a layout that matches the 64 x 32
    // sheet.
    Json manifest;
    // Per-frame anchor and displayScale for each clip, in the same order as the manifest's
    // rectangles, plus the top-level landingOffset that the loader requires.
    Json registration;
    // Written as patches.json only when set; props below is likewise written as props.json only
    // when set.
    std::optional<Json> patches;
    std::optional<Json> props;
    RgbaPixels sheet = RgbaPixels::noise(64, 32, 11);
    std::string sheetFile; // the sheet's bytes; built from `sheet` when empty
    // Further files, keyed by path relative to the sprite folder; a key may climb out of it, as
    // "../outside.png" does, to put a file beside the folder.
    std::map<std::string, std::string> extraFiles;

    SpriteFolder()
    {
        const auto rect = [](int x, int y, int w, int h) { return Json {{"x", x}, {"y", y}, {"w", w}, {"h", h}}; };
        // Every frame starts with anchor (0.5, 1) and scale 1, and the rule cases then push these
        // values past their bounds.
        const auto mark = [] { return Json {{"anchor", {0.5, 1}}, {"displayScale", 1}}; };
        // The walk rectangles sit side by side on the top row with idle beside them, so walk's
        // second frame ends at x 32 and has room to be moved right. jump fills the bottom row, and
        // its durations_ms of 100 and 250 set its frame lengths instead of fps 10.
        manifest = {{"sprite_sheet_alpha", "sheet.png"},
            {"frame_layout",
                {{"sheetWidth", 64}, {"sheetHeight", 32},
                    {"rows",
                        {{"walk", {rect(0, 0, 16, 16), rect(16, 0, 16, 16)}}, {"idle", {rect(32, 0, 16, 16)}},
                            {"jump", {rect(0, 16, 32, 16), rect(32, 16, 32, 16)}}}}}},
            {"animation",
                {{"rows",
                    {{"walk", {{"frames", 2}, {"fps", 12}, {"loop", true}}},
                        {"idle", {{"frames", 1}, {"fps", 4}, {"loop", true}}},
                        {"jump", {{"frames", 2}, {"fps", 10}, {"loop", false}, {"durations_ms", {100, 250}}}}}}}}};
        registration = {{"rows", {{"walk", {mark(), mark()}}, {"idle", {mark()}}, {"jump", {mark(), mark()}}}},
            {"landingOffset", 0.25}};
    }

    // Writes each set file under sprite/ in the temp folder and returns the manifest's path, which
    // is written last. A file with no field here, such as performance.json, exists only when it is
    // put in extraFiles.
    std::filesystem::path write(const test::TempDir& dir) const
    {
        dir.write("sprite/sheet.png", sheetFile.empty() ? test::buildPng(sheet) : sheetFile);
        dir.write("sprite/registration.json", dumpJson(registration));
        if (patches)
            dir.write("sprite/patches.json", dumpJson(*patches));
        if (props)
            dir.write("sprite/props.json", dumpJson(*props));
        for (const auto& [name, bytes] : extraFiles)
            dir.write("sprite/" + name, bytes);
        return dir.write("sprite/manifest.json", dumpJson(manifest));
    }
};

// Encodes pixels as the bytes of a PNG file, for use as an extraFiles entry.
std::string pngOf(const RgbaPixels& pixels)
{
    return test::buildPng(pixels);
}

// The outcome of loading a written folder, as one comparable text.
std::string loadOutcome(const std::filesystem::path& manifest, const std::vector<std::string>& clips)
{
    // Exceptions of any other type escape and fail the calling test, so an unexpected error can
    // never match an expected text.
    try {
        loadSpriteHero(manifest, clips);
        return "loaded";
    } catch (const SpriteLoadError& error) {
        return error.message();
    } catch (const JsonError&) {
        return "<json>";
    } catch (const FileError&) {
        return "<file>";
    } catch (const SpritePNGError& error) {
        // The decoder's own message is kept inside the marker, so a case can tell a CRC failure
        // from other decoding failures.
        return "<png " + error.message() + ">";
    }
}

// The outcome of a load, as one comparable text.
std::string outcome(const SpriteFolder& folder, const std::vector<std::string>& clips = {"walk", "idle", "jump"})
{
    // The temp folder lives until the load has returned, so every file the loader opens is still
    // in place.
    test::TempDir dir;
    return loadOutcome(folder.write(dir), clips);
}

// One rule case: a named edit of the valid folder, the outcome expected from loading it, and the
// clips asked for, which default to all three.
struct FolderCase {
    const char* name;
    std::function<void(SpriteFolder&)> change;
    std::string expected;
    std::vector<std::string> clips {"walk", "idle", "jump"};
};

// Lets googletest print a failing parameter by its name instead of by its raw bytes.
void PrintTo(const FolderCase& c, std::ostream* os)
{
    *os << c.name;
}

class SpriteFolderRules : public testing::TestWithParam<FolderCase> {};

// The valid folder with one case's edit must give exactly the expected outcome. When an edit
// breaks two rules, the expected text pins down which rule the loader reports first.
TEST_P(SpriteFolderRules, loadOrFailWithTheFirstBrokenRule)
{
    SpriteFolder folder;
    GetParam().change(folder);
    EXPECT_EQ(outcome(folder, GetParam().clips), GetParam().expected);
}

// Returns references into the folder's JSON, so a case can change one field in place. i counts
// from zero, while the messages number frames from one, so index 1 is frame 2 in outside2.
Json& walkFrame(SpriteFolder& f, int i)
{
    return f.registration["rows"]["walk"][i];
}
// walk's second rectangle is (16, 0, 16, 16) on the 64 x 32 sheet. Setting x to 49 or y to 17 ends
// it one pixel past an edge and fails. Setting x to 48 with y 16 ends it exactly at 64 and 32, and
// it loads.
Json& walkRect(SpriteFolder& f, int i)
{
    return f.manifest["frame_layout"]["rows"]["walk"][i];
}

std::vector<FolderCase> folderCases()
{
    const std::string incomplete = "walk 的帧数、节奏或定位数据不完整";
    // jump gives this text when its durations_ms has too few, zero or negative entries. walk gives
    // the same text with fps 1e-320, because 1 / 1e-320 overflows a double to infinity.
    const std::string badTiming = "jump 的帧时长无效";
    // Several frame rules share this text: a rectangle past the sheet, a zero width, a negative x,
    // an anchor that is not two values in range, a displayScale outside 0.1 to 10, and an airLift
    // below -1.
    const std::string outside2 = "walk 第 2 帧超出画布或定位无效";
    // Several sheet faults share this text: a path not directly in the folder, an absent file,
    // bytes that are no image, and a declared width or height off by one (65 or 31).
    const std::string sheetMismatch = "精灵图路径或尺寸与 manifest 不一致";
    // Extra top-level keys are ignored, while a missing or mistyped required field escapes as
    // JsonError. No x folder is ever written, so "./x/../sheet.png" can load only because its dot
    // parts are folded away before the file is opened.
    return {
        {"valid", [](SpriteFolder&) {}, "loaded"},
        {"extraTopLevelKey", [](SpriteFolder& f) { f.manifest["comment"] = "made by hand"; }, "loaded"},
        {"noAnimation", [](SpriteFolder& f) { f.manifest.erase("animation"); }, "<json>"},
        {"framesAsText", [](SpriteFolder& f) { f.manifest["animation"]["rows"]["walk"]["frames"] = "2"; }, "<json>"},
        {"sheetInSubfolder",
            [](SpriteFolder& f) {
                // The file exists at sub/sheet.png, yet the load fails, so the sheet is accepted
                // only directly inside the sprite folder.
                f.manifest["sprite_sheet_alpha"] = "sub/sheet.png";
                f.extraFiles["sub/sheet.png"] = pngOf(f.sheet);
            },
            sheetMismatch},
        {"sheetOutsideFolder",
            [](SpriteFolder& f) {
                // The file is really written beside the sprite folder, and the path is still
                // refused.
                f.manifest["sprite_sheet_alpha"] = "../outside.png";
                f.extraFiles["../outside.png"] = pngOf(f.sheet);
            },
            sheetMismatch},
        {"sheetDotPartsStayInside", [](SpriteFolder& f) { f.manifest["sprite_sheet_alpha"] = "./x/../sheet.png"; },
            "loaded"},
        {"sheetMissing", [](SpriteFolder& f) { f.manifest["sprite_sheet_alpha"] = "absent.png"; }, sheetMismatch},
        {"sheetNotAnImage", [](SpriteFolder& f) { f.sheetFile = "not a picture"; }, sheetMismatch},
        {"sheetWidthDiffers", [](SpriteFolder& f) { f.manifest["frame_layout"]["sheetWidth"] = 65; }, sheetMismatch},
        {"sheetHeightDiffers", [](SpriteFolder& f) { f.manifest["frame_layout"]["sheetHeight"] = 31; },
            sheetMismatch},
        {"registrationNotAnObject", [](SpriteFolder& f) { f.registration = Json::array(); }, "<json>"},
        {"landingOffsetMissing", [](SpriteFolder& f) { f.registration.erase("landingOffset"); }, "<json>"},
        {"clipMissingFromManifest", [](SpriteFolder& f) { f.manifest["frame_layout"]["rows"].erase("walk"); },
            incomplete},
        {"clipWithoutRectangles", [](SpriteFolder& f) { f.manifest["frame_layout"]["rows"]["walk"] = Json::array(); },
            incomplete},
        {"clipWithoutTiming", [](SpriteFolder& f) { f.manifest["animation"]["rows"].erase("walk"); }, incomplete},
        {"frameCountDiffers", [](SpriteFolder& f) { f.manifest["animation"]["rows"]["walk"]["frames"] = 3; },
            incomplete},
        {"fpsZeroEvenWithDurations",
            [](SpriteFolder& f) {
                // fps 0 fails as incomplete even though durations_ms would give each frame a
                // length, so a positive fps is required on its own.
                f.manifest["animation"]["rows"]["walk"]["fps"] = 0;
                f.manifest["animation"]["rows"]["walk"]["durations_ms"] = {100, 100};
            },
            incomplete},
        {"clipWithoutRegistrations", [](SpriteFolder& f) { f.registration["rows"].erase("walk"); }, incomplete},
        {"registrationCountDiffers", [](SpriteFolder& f) { f.registration["rows"]["walk"].erase(1); }, incomplete},
        {"firstFailingClipInListOrder",
            [](SpriteFolder& f) {
                // idle lacks its timing and jump has one duration for two frames. With the clips
                // asked for as idle, then jump, only idle's message is expected, so checking stops
                // at the first failing clip in the list's order.
                f.manifest["animation"]["rows"].erase("idle");
                f.manifest["animation"]["rows"]["jump"]["durations_ms"] = {100};
            },
            "idle 的帧数、节奏或定位数据不完整", {"idle", "jump"}},
        {"tooFewDurations", [](SpriteFolder& f) { f.manifest["animation"]["rows"]["jump"]["durations_ms"] = {100}; },
            badTiming},
        {"zeroDuration", [](SpriteFolder& f) { f.manifest["animation"]["rows"]["jump"]["durations_ms"] = {100, 0}; },
            badTiming},
        {"negativeDuration",
            [](SpriteFolder& f) { f.manifest["animation"]["rows"]["jump"]["durations_ms"] = {-5, 100}; }, badTiming},
        {"fpsSoSmallTheFrameLastsForever",
            [](SpriteFolder& f) { f.manifest["animation"]["rows"]["walk"]["fps"] = 1e-320; }, "walk 的帧时长无效"},
        {"rectOnePixelBeyondTheRight", [](SpriteFolder& f) { walkRect(f, 1)["x"] = 49; }, outside2},
        {"rectOnePixelBeyondTheBottom", [](SpriteFolder& f) { walkRect(f, 1)["y"] = 17; }, outside2},
        {"rectOnTheBottomRightEdge", [](SpriteFolder& f) { walkRect(f, 1)["y"] = 16; walkRect(f, 1)["x"] = 48; },
            "loaded"},
        {"rectWidthZero", [](SpriteFolder& f) { walkRect(f, 1)["w"] = 0; }, outside2},
        {"rectNegativeX", [](SpriteFolder& f) { walkRect(f, 1)["x"] = -1; }, outside2},
        {"anchorCorners", [](SpriteFolder& f) { walkFrame(f, 1)["anchor"] = {0, 1}; }, "loaded"},
        {"anchorOneValue", [](SpriteFolder& f) { walkFrame(f, 1)["anchor"] = {0.5}; }, outside2},
        {"anchorAboveOne", [](SpriteFolder& f) { walkFrame(f, 1)["anchor"] = {0.5, 1.2}; }, outside2},
        {"displayScaleBounds",
            [](SpriteFolder& f) {
                // 0.1 and 10 both load, while 0.09 and 10.5 fail below, so displayScale's range
                // includes both ends. In the same way, airLift -1 loads and -1.5 fails.
                walkFrame(f, 0)["displayScale"] = 0.1;
                walkFrame(f, 1)["displayScale"] = 10;
            },
            "loaded"},
        {"displayScaleTooSmall", [](SpriteFolder& f) { walkFrame(f, 1)["displayScale"] = 0.09; }, outside2},
        {"displayScaleTooLarge", [](SpriteFolder& f) { walkFrame(f, 1)["displayScale"] = 10.5; }, outside2},
        {"airLiftAboveOne", [](SpriteFolder& f) { walkFrame(f, 1)["airLift"] = -1.5; }, outside2},
        {"airLiftOne", [](SpriteFolder& f) { walkFrame(f, 1)["airLift"] = -1; }, "loaded"},
        {"bodyBoundsNotOrdered", [](SpriteFolder& f) { walkFrame(f, 1)["bodyBounds"] = {0.2, 0.1, 0.2, 0.9}; },
            "walk 第 2 帧的身体测量无效"},
        {"bodyBoundsThreeValues", [](SpriteFolder& f) { walkFrame(f, 0)["bodyBounds"] = {0.2, 0.1, 0.3}; },
            "walk 第 1 帧的身体测量无效"},
        {"bodyBoundsValid", [](SpriteFolder& f) { walkFrame(f, 0)["bodyBounds"] = {0, 0.1, 1, 0.9}; }, "loaded"},
        {"standingHeightZero", [](SpriteFolder& f) { walkFrame(f, 1)["calibratedStandingHeight"] = 0; },
            "walk 第 2 帧的站立体型校准无效"},
        {"standingHeightOne", [](SpriteFolder& f) { walkFrame(f, 1)["calibratedStandingHeight"] = 1; }, "loaded"},
        {"canvasBeforeBodyInOneFrame",
            [](SpriteFolder& f) {
                // Both the body bounds and the anchor are broken, and the expected text is the
                // canvas one, so a frame's anchor is checked before its body measurements. On
                // their own, bodyBounds with equal left and right values (0.2 and 0.2), or with
                // only three values, give the body text.
                walkFrame(f, 1)["bodyBounds"] = {0.9, 0.1, 0.2, 0.9};
                walkFrame(f, 1)["anchor"] = {2, 0};
            },
            outside2},
        {"clipsNotAskedForAreNotChecked",
            [](SpriteFolder& f) {
                // The spare clip breaks the rectangle, timing and registration rules at once, but
                // it is not asked for, so only the clips asked for are checked. A supporting clip,
                // by contrast, must be among the clips asked for, and with no clips asked for any
                // supporting clip fails.
                f.manifest["frame_layout"]["rows"]["spare"] = {{{"x", -5}, {"y", 0}, {"w", 0}, {"h", 1}}};
                f.manifest["animation"]["rows"]["spare"] = {{"frames", 7}, {"fps", -1}, {"loop", false}};
                f.registration["rows"]["spare"] = {{{"anchor", {9}}, {"displayScale", 100}}};
            },
            "loaded"},
        {"supportingClipLoaded", [](SpriteFolder& f) { f.manifest["supporting_clips"] = {"idle"}; }, "loaded"},
        {"supportingClipNotRequested", [](SpriteFolder& f) { f.manifest["supporting_clips"] = {"jump"}; },
            "配角动作不在已加载素材中", {"walk", "idle"}},
        {"noClipsWithSupportingClip", [](SpriteFolder& f) { f.manifest["supporting_clips"] = {"walk"}; },
            "配角动作不在已加载素材中", {}},
        {"noClips", [](SpriteFolder&) {}, "loaded", {}},
        // Without clips the sheet is still decoded whole: a packable one by our
        // decoder, any other by the platform's.
        {"noClipsDamagedImageData",
            [](SpriteFolder& f) {
                f.sheetFile = test::buildPng(f.sheet, {{0}, 2, {}, {}, 0});
                // The offset 8 + 25 + 8 skips the PNG signature, the whole IHDR chunk (length,
                // type, 13 data bytes and CRC), and the next chunk's length and type. The flipped
                // bit therefore lands 100 bytes into that chunk's data.
                f.sheetFile[8 + 25 + 8 + 100] ^= 0x40;
            },
            "<png CRC>", {}},
        {"noClipsUnpackableSheetThatDoesNotDecode",
            [](SpriteFolder& f) {
                // A 16-bit sheet of the right size whose image data is not a
                // deflate stream at all.
                f.sheetFile = test::pngSignature() + test::pngChunk("IHDR", test::ihdrData(64, 32, 16, 6))
                    + test::pngChunk("IDAT", std::string(64, '\x5a')) + test::pngChunk("IEND", "");
            },
            "精灵图路径或尺寸与 manifest 不一致", {}},
        {"unpackableSheetThatDoesNotDecode",
            [](SpriteFolder& f) {
                // This is the same undecodable 16-bit sheet as the no-clips case, now with all
                // three clips. The failure still reads as the sheet mismatch rather than as a PNG
                // error, since such a sheet goes to the platform's decoder.
                f.sheetFile = test::pngSignature() + test::pngChunk("IHDR", test::ihdrData(64, 32, 16, 6))
                    + test::pngChunk("IDAT", std::string(64, '\x5a')) + test::pngChunk("IEND", "");
            },
            "精灵图路径或尺寸与 manifest 不一致"},
        {"damagedImageData",
            [](SpriteFolder& f) {
                // Stored deflate blocks over two chunks: the flipped byte is a
                // pixel of the first chunk, caught by its CRC.
                f.sheetFile = test::buildPng(f.sheet, {{0}, 2, {}, {}, 0});
                // The same flip as the no-clips case; the CRC marker is expected here too.
                f.sheetFile[8 + 25 + 8 + 100] ^= 0x40;
            },
            "<png CRC>"},
        {"patchRectThreeValues",
            [](SpriteFolder& f) { f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1}}, {"states", {"closed"}}}}}; },
            "道具补丁 door 的范围无效"},
        {"patchRectAboveOne",
            [](SpriteFolder& f) {
                // A rect value above one fails, and so does a rect of three values above.
                f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1.5, 1}}, {"states", {"closed"}}}}};
            },
            "道具补丁 door 的范围无效"},
        {"patchStateImageMissing",
            [](SpriteFolder& f) {
                // closed needs no picture, but open is read from patches/door/open.png, which is
                // not written here.
                f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1, 1}}, {"states", {"closed", "open"}}}}};
            },
            "无法读取道具补丁 door/open"},
        {"patchStateLeavesTheFolder",
            [](SpriteFolder& f) {
                // The state's picture would be patches/door/../../../x.png, which resolves to
                // x.png beside the sprite folder. That file is written, and the state is still
                // refused.
                f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1, 1}}, {"states", {"../../../x"}}}}};
                f.extraFiles["../x.png"] = pngOf(RgbaPixels::noise(2, 2, 1));
            },
            "无法读取道具补丁 door/../../../x"},
        {"patchesMalformed", [](SpriteFolder& f) { f.patches = Json {{"door", {{"scene", "4"}}}}; }, "<json>"},
        {"propAtlasMissing",
            [](SpriteFolder& f) { f.props = Json {{"atlas", "props.png"}, {"images", Json::object()}}; },
            "无法读取道具图集 props.png"},
        {"propAtlasInSubfolder",
            [](SpriteFolder& f) {
                // The atlas file exists in a subfolder and is still refused, as the sheet is.
                f.props = Json {{"atlas", "more/props.png"}, {"images", Json::object()}};
                f.extraFiles["more/props.png"] = pngOf(RgbaPixels::noise(8, 8, 1));
            },
            "无法读取道具图集 more/props.png"},
        {"propBeyondAtlas",
            [](SpriteFolder& f) {
                // Prop rectangles are x, y, width and height in atlas pixels. Here 4 + 5 ends at 9
                // on an atlas 8 wide, one pixel past its edge. A zero width or a fifth value give
                // the same text.
                f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {4, 0, 5, 8}}}}};
                f.extraFiles["props.png"] = pngOf(RgbaPixels::noise(8, 8, 1));
            },
            "道具 cup 超出图集"},
        {"propWithoutArea",
            [](SpriteFolder& f) {
                f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {0, 0, 0, 8}}}}};
                f.extraFiles["props.png"] = pngOf(RgbaPixels::noise(8, 8, 1));
            },
            "道具 cup 超出图集"},
        {"propFiveValues",
            [](SpriteFolder& f) {
                f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {0, 0, 2, 2, 2}}}}};
                f.extraFiles["props.png"] = pngOf(RgbaPixels::noise(8, 8, 1));
            },
            "道具 cup 超出图集"},
    };
}

// The generator uses each case's name as the test's name, so the names must stay unique and be
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteFolderRules, testing::ValuesIn(folderCases()),
    [](const testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// What may stand in a file's place in a sprite folder besides the file: a
// FIFO that nobody writes to, or the file grown beyond the limit of its kind
// (its own bytes, then zeros: without the limit it would read as before).
enum class Stand { fifo, beyondLimit };

// file is relative to the sprite folder. limit is read only for beyondLimit, where the file is
// resized to one byte past it.
struct UnreadableCase {
    const char* name;
    std::string file;
    Stand stand;
    std::size_t limit;
    std::function<void(SpriteFolder&)> change;
    std::string expected;
};

void PrintTo(const UnreadableCase& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadableSpriteFiles : public testing::TestWithParam<UnreadableCase> {};

// The trap replaces the file only after write, so the rest of the folder stays complete. Opening a
// FIFO that has no writer would block, so the loader must give up without opening it, which
// heldAReader checks.
TEST_P(UnreadableSpriteFiles, failAtOnceAsTheirKindOfDamage)
{
    SpriteFolder folder;
    GetParam().change(folder);
    test::TempDir dir;
    const auto manifest = folder.write(dir);
    const std::filesystem::path file = dir / "sprite" / GetParam().file;
    std::optional<test::FifoTrap> fifo;
    if (GetParam().stand == Stand::fifo) {
        // The written file is removed first, because the FIFO is made at the same path.
        std::filesystem::remove(file);
        fifo.emplace(file);
    } else {
        // limit + 1 is the smallest size the loader must refuse.
        std::filesystem::resize_file(file, GetParam().limit + 1);
    }
    EXPECT_EQ(loadOutcome(manifest, {"walk", "idle", "jump"}), GetParam().expected);
    if (fifo) {
        EXPECT_FALSE(fifo->heldAReader());
    }
}

std::vector<UnreadableCase> unreadableCases()
{
    // withPatch puts state open's picture at patches/door/open.png; withProps writes an 8 x 8
    // atlas with one 2 x 2 prop.
    const auto withPatch = [](SpriteFolder& f) {
        f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1, 1}}, {"states", {"closed", "open"}}}}};
        f.extraFiles["patches/door/open.png"] = pngOf(RgbaPixels::noise(5, 6, 2));
    };
    const auto withProps = [](SpriteFolder& f) {
        f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {0, 0, 2, 2}}}}};
        f.extraFiles["props.png"] = pngOf(RgbaPixels::noise(8, 8, 1));
    };
    const auto asWritten = [](SpriteFolder&) {};
    const std::string sheetMismatch = "精灵图路径或尺寸与 manifest 不一致";
    // The sheet fails as the sheet mismatch and the three JSON files as FileError. The patch
    // pictures and the atlas fail with their own load messages, each against its own byte limit.
    return {
        {"sheetFifo", "sheet.png", Stand::fifo, 0, asWritten, sheetMismatch},
        {"sheetBeyondItsLimit", "sheet.png", Stand::beyondLimit, maxSpriteSheetBytes, asWritten, sheetMismatch},
        {"manifestFifo", "manifest.json", Stand::fifo, 0, asWritten, "<file>"},
        {"registrationBeyondItsLimit", "registration.json", Stand::beyondLimit, maxSpriteDataBytes, asWritten,
            "<file>"},
        {"patchesFifo", "patches.json", Stand::fifo, 0, withPatch, "<file>"},
        {"propsBeyondItsLimit", "props.json", Stand::beyondLimit, maxSpriteDataBytes, withProps, "<file>"},
        {"patchPictureFifo", "patches/door/open.png", Stand::fifo, 0, withPatch, "无法读取道具补丁 door/open"},
        {"patchPictureBeyondItsLimit", "patches/door/open.png", Stand::beyondLimit, maxPictureBytes, withPatch,
            "无法读取道具补丁 door/open"},
        {"atlasFifo", "props.png", Stand::fifo, 0, withProps, "无法读取道具图集 props.png"},
        {"atlasBeyondItsLimit", "props.png", Stand::beyondLimit, maxPictureBytes, withProps,
            "无法读取道具图集 props.png"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableSpriteFiles, testing::ValuesIn(unreadableCases()),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// The performance document is read up to its limit and no further; one that
// cannot be read, like one that does not decode, leaves the sprites without one.
TEST(SpriteHeroLoading, thePerformanceDocumentIsReadWithinItsLimit)
{
    // The valid case of the next document test shows that this fixture is kept when it loads.
    const std::string document = dumpJson(test::authoredJson(1, 2));
    for (const std::size_t size : {maxPerformanceDocumentBytes, maxPerformanceDocumentBytes + 1}) {
        SpriteFolder folder;
        // Padding with spaces leaves the JSON's meaning unchanged and makes the file exactly size
        // bytes long. A file at the limit keeps the document, and one byte more drops it without
        // failing the load.
        folder.extraFiles["performance.json"] = document + std::string(size - document.size(), ' ');
        test::TempDir dir;
        const auto hero = loadSpriteHero(folder.write(dir), {"walk"});
        EXPECT_EQ(hero->document != nullptr, size <= maxPerformanceDocumentBytes) << size;
    }
    SpriteFolder folder;
    test::TempDir dir;
    const auto manifest = folder.write(dir);
    // write put no performance.json, so the FIFO is the only file at that path, and the load must
    // neither block on it nor open it.
    const test::FifoTrap fifo(dir / "sprite/performance.json");
    EXPECT_EQ(loadSpriteHero(manifest, {"walk"})->document, nullptr);
    EXPECT_FALSE(fifo.heldAReader());
}

TEST(SpriteLoadErrorTest, descriptionLeadsWithTheFixedText)
{
    // description() puts a fixed lead text and a full-width colon in front of the message.
    EXPECT_EQ(SpriteLoadError("落点不是有限数值").description(), "人物序列帧无效：落点不是有限数值");
}

TEST(SpriteHeroLoading, aMissingManifestIsAFileError)
{
    test::TempDir dir;
    // Nothing is written, so reading the manifest fails with FileError rather than with a sprite
    // error.
    EXPECT_THROW(loadSpriteHero(dir / "sprite/manifest.json", {"walk"}), FileError);
}

// --- What a loaded folder holds -----------------------------------------------

TEST(SpriteHeroLoading, aPackedFolderHoldsEveryPartAsRead)
{
    SpriteFolder folder;
    // idle is a supporting clip, and below it also gets walk's first rectangle, so the two clips
    // share one cached frame.
    folder.manifest["supporting_clips"] = {"idle"};
    folder.manifest["performances"] = {
        {"bow", {{"name", "bow"}, {"timing", {{"forward", {1, 2}}, {"return", {3}}, {"settle", 4}}}}}};
    folder.manifest["frame_layout"]["rows"]["idle"] = {{{"x", 0}, {"y", 0}, {"w", 16}, {"h", 16}}}; // walk's first
    folder.registration["climbGripX"] = 0.3;
    folder.registration["palms"] = {0.2, -0.4};
    folder.registration["rows"]["spare"] = {{{"anchor", {0.1, 0.2}}, {"displayScale", 2}}};
    folder.patches = Json {{"door", {{"scene", 4}, {"rect", {0.1, 0.2, 0.3, 0.4}}, {"states", {"closed", "open"}}}}};
    folder.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {2, 1, 3, 4}}}}};
    const RgbaPixels atlas = RgbaPixels::noise(8, 8, 3);
    folder.extraFiles["props.png"] = pngOf(atlas);
    folder.extraFiles["patches/door/open.png"] = pngOf(RgbaPixels::noise(5, 6, 2));
    test::TempDir dir;
    const auto hero = loadSpriteHero(folder.write(dir), {"walk", "idle", "jump"});

    ASSERT_EQ(hero->clips.size(), 3u);
    const SpriteClip& jump = hero->clips.at("jump");
    // jump's durations_ms become seconds, so 100 and 250 ms give 0.1 and 0.25. walk has no
    // durations_ms, so each of its frames lasts 1 / fps, which is 1/12 s.
    EXPECT_EQ(jump.durations, (std::vector<double> {0.1, 0.25}));
    EXPECT_FALSE(jump.loop);
    EXPECT_EQ(hero->clips.at("walk").durations, (std::vector<double> {1.0 / 12, 1.0 / 12}));
    EXPECT_EQ(jump.images->pixelSize(1), (PixelSize {32, 16}));
    ASSERT_TRUE(spriteFrames(jump) && spriteFrames(jump)->isPacked());

    // Every frame is the sheet's bytes under its rectangle; a rectangle used by
    // two clips is one frame, drawn from one cached image.
    const QImage last = heroFrameImage(*hero, "jump", 1);
    ASSERT_EQ(last.size(), QSize(32, 16));
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(0, std::memcmp(last.constScanLine(y), folder.sheet.bytes.data() + ((16 + y) * 64 + 32) * 4, 32 * 4));
    // Equal bit pointers show that both clips return the same image data.
    EXPECT_EQ(heroFrameImage(*hero, "idle", 0).constBits(), heroFrameImage(*hero, "walk", 0).constBits());

    EXPECT_EQ(hero->supportingClips, (std::set<std::string> {"idle"}));
    EXPECT_EQ(hero->registrations.size(), 4u); // also the row of a clip not asked for
    EXPECT_EQ(hero->landingOffset, 0.25);
    EXPECT_EQ(hero->climbGripX, 0.3);
    EXPECT_EQ(hero->palms, (Point {0.2, -0.4}));
    EXPECT_EQ(hero->performances.at("bow").timing.returning, (std::vector<std::int64_t> {3}));
    EXPECT_EQ(hero->performances.at("bow").timing.settle, 4);
    const ScenePatch& door = hero->patches.at("door");
    EXPECT_EQ(door.scene, 4);
    EXPECT_EQ(door.rect, (Rect {0.1, 0.2, 0.3, 0.4}));
    // closed has no picture, so open is the only state held.
    ASSERT_EQ(door.states.size(), 1u);
    EXPECT_EQ(door.states.at("open")->pixelSize(), (PixelSize {5, 6}));
    // cup is the atlas rectangle (2, 1, 3, 4), so its first pixel must equal the atlas file's
    // pixel at (2, 1), read here through Qt's own decoder.
    const QImage cup = spriteBitmap(hero->props.at("cup").get());
    ASSERT_EQ(cup.size(), QSize(3, 4));
    EXPECT_EQ(cup.pixel(0, 0), QImage(QString::fromStdString((dir / "sprite/props.png").string())).pixel(2, 1));
    // No performance.json was written, so the hero has no document.
    EXPECT_EQ(hero->document, nullptr);
}

// The document is kept only when it decodes and validates; any other file
// leaves the sprites without one and the load goes on.
TEST(SpriteHeroLoading, thePerformanceDocumentIsKeptOnlyWhenValid)
{
    Json unsupported = test::authoredJson(1, 2);
    // unsupported names a capability in requires, and overlongName gives a supporting clip a name
    // of 1 << 20 characters.
    unsupported["requires"] = {"no.such.capability@1"};
    Json overlongName = test::authoredJson(1, 2);
    overlongName["sprite"]["supportingClips"] = {std::string(std::size_t(1) << 20, 'c')};
    struct Case {
        const char* name;
        std::optional<std::string> file;
        bool kept;
    };
    // Each case writes its file as performance.json, or writes no such file when absent. All five
    // loads succeed, and only the valid document is kept.
    for (const Case& c : {Case {"valid", dumpJson(test::authoredJson(1, 2)), true},
             Case {"unsupportedCapability", dumpJson(unsupported), false}, Case {"notJson", "{\"format\": 7", false},
             Case {"absent", std::nullopt, false}, Case {"aNameLongerThanAnyReal", dumpJson(overlongName), false}}) {
        SpriteFolder folder;
        if (c.file)
            folder.extraFiles["performance.json"] = *c.file;
        test::TempDir dir;
        const auto hero = loadSpriteHero(folder.write(dir), {"walk"});
        EXPECT_EQ(hero->document != nullptr, c.kept) << c.name;
    }
}

// Titles no view shows, of the document and of the manifest's performances,
// are not kept when they are longer than any real name; the rest loads.
TEST(SpriteHeroLoading, titlesLongerThanAnyRealOneAreNotKept)
{
    // Far longer than any title, within both files' limits.
    const std::string title(maxPerformanceDocumentBytes / 2, 't');
    // Half the document limit keeps both the manifest and the document within their file limits.
    SpriteFolder folder;
    folder.manifest["performances"] = {
        {"bow", {{"name", title}, {"timing", {{"forward", {1, 2}}, {"return", {3}}, {"settle", 4}}}}},
        {"nod", {{"name", "nod"}, {"timing", {{"forward", {1}}, {"return", {2}}, {"settle", 3}}}}}};
    Json document = test::authoredJson(1, 2);
    document["round"]["entrance"][0]["title"] = title;
    folder.extraFiles["performance.json"] = dumpJson(document);
    test::TempDir dir;
    // Stderr is captured around the load alone, so the log holds only the loader's notices.
    testing::internal::CaptureStderr();
    const auto hero = loadSpriteHero(folder.write(dir), {"walk"});
    const std::string log = testing::internal::GetCapturedStderr();

    // The overlong name is emptied while the short name beside it is kept. The document is kept
    // too, with only its long title emptied.
    EXPECT_TRUE(hero->performances.at("bow").name.empty());
    EXPECT_EQ(hero->performances.at("nod").name, "nod");
    ASSERT_TRUE(hero->document);
    EXPECT_TRUE(hero->document->round->entrance[0].title.empty());
    EXPECT_EQ(hero->document->round->exit[0].title, "leave");
    // Both notices give the title's size in bytes instead of the title, and the whole log must
    // stay under 600 bytes.
    const std::string bytes = " (" + std::to_string(title.size()) + " bytes) is not used";
    EXPECT_NE(log.find("manifest.json: the name of performance \"bow\"" + bytes), std::string::npos) << log;
    EXPECT_NE(log.find("performance.json of performer \"mira\": the title of a phase" + bytes), std::string::npos)
        << log;
    EXPECT_LT(log.size(), 600u);
}

TEST(SpriteHeroLoading, palmsAreTakenOnlyAsTwoValuesInsideTheUnitRange)
{
    struct Case {
        Json palms;
        std::optional<Point> expected;
    };
    // 1.0 is refused while -0.99 is taken, so 1 is outside the accepted range, and three values
    // are refused as well. Refused palms leave the field empty without failing the load.
    for (const Case& c : {Case {{0.2, -0.4}, Point {0.2, -0.4}}, Case {{0.2, 1.0}, std::nullopt},
             Case {{0.1, 0.2, 0.3}, std::nullopt}, Case {{-0.99, 0.0}, Point {-0.99, 0}}}) {
        SpriteFolder folder;
        folder.registration["palms"] = c.palms;
        test::TempDir dir;
        EXPECT_EQ(loadSpriteHero(folder.write(dir), {"walk"})->palms, c.expected) << dumpJson(c.palms);
    }
}

// A sheet that cannot be packed (16-bit, palette) loads as plain cut images.
TEST(SpriteHeroLoading, sheetsThatCannotBePackedLoadAsCutImages)
{
    for (const char* format : {"rgba64", "palette"}) {
        SCOPED_TRACE(format);
        // Each pixel encodes its position, with x * 4 in red and y * 8 in green, both within 0 to
        // 255 on 64 x 32. A frame pixel therefore shows which sheet pixel it came from.
        QImage image(64, 32, QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x)
                image.setPixel(x, y, qRgba(x * 4, y * 8, 0, 255));
        if (std::string(format) == "rgba64")
            image = image.convertToFormat(QImage::Format_RGBA64);
        else
            image = image.convertToFormat(QImage::Format_Indexed8);
        test::TempDir dir;
        SpriteFolder folder;
        const auto manifest = folder.write(dir);
        // Replaces the sheet that SpriteFolder wrote with Qt's PNG of the converted image.
        ASSERT_TRUE(image.save(QString::fromStdString((dir / "sprite/sheet.png").string()), "PNG"));
        const auto hero = loadSpriteHero(manifest, {"walk", "jump"});
        const SpriteClip& jump = hero->clips.at("jump");
        ASSERT_FALSE(spriteFrames(jump)->isPacked());
        const QImage frame = heroFrameImage(*hero, "jump", 1);
        ASSERT_EQ(frame.size(), QSize(32, 16));
        // Pixel (3, 5) of jump's second frame, whose rectangle starts at (32, 16), is sheet pixel
        // (35, 21).
        EXPECT_EQ(QColor(frame.pixel(3, 5)), QColor(image.pixel(35, 21)));
    }
}

// Every picture the loader reads is judged by its declared size against its
// kind's budget before anything is decoded: the sheet (streamed, or decoded
// whole when it cannot be packed), the patch pictures and the prop atlas.
// What each case's picture declares is far more than it holds.
struct BudgetCase {
    const char* name;
    std::function<void(SpriteFolder&)> change;
    std::string expected;
};
void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.name; }

class PicturesBeyondTheirBudget : public testing::TestWithParam<BudgetCase> { };

// Each change gives a picture whose declared size is past its kind's budget, and the expected text
// is the message for that kind of picture.
TEST_P(PicturesBeyondTheirBudget, failTheLoadBeforeTheyAreDecoded)
{
    SpriteFolder folder;
    GetParam().change(folder);
    EXPECT_EQ(outcome(folder), GetParam().expected);
}

// A sheet of the declared size, as the manifest says, of zeros.
std::function<void(SpriteFolder&)> sheetDeclaring(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8)
{
    // Setting the manifest's declared size to the picture's own size keeps the size check passing,
    // so only the budget can fail.
    return [=](SpriteFolder& f) {
        f.manifest["frame_layout"]["sheetWidth"] = width;
        f.manifest["frame_layout"]["sheetHeight"] = height;
        f.sheetFile = test::zeroPng(width, height, std::size_t(1) << 16, depth);
    };
}

// 32769 x 16 holds far fewer pixels than the first two cases and still fails. A JPEG sheet or
// atlas of the right size is refused as well.
INSTANTIATE_TEST_SUITE_P(Cases, PicturesBeyondTheirBudget,
    testing::Values(BudgetCase {"sheetOfTheLargestSides", sheetDeclaring(32768, 32768), "精灵图路径或尺寸与 manifest 不一致"},
        BudgetCase {"sheetBeyondItsBudget", sheetDeclaring(32768, 8193), "精灵图路径或尺寸与 manifest 不一致"},
        BudgetCase {"sheetWiderThanASheetMayBe", sheetDeclaring(32769, 16), "精灵图路径或尺寸与 manifest 不一致"},
        BudgetCase {"sheetOfZerosDeclaring120000Square", sheetDeclaring(120000, 120000),
            "精灵图路径或尺寸与 manifest 不一致"},
        // 16-bit: decoded whole, within the smaller budget of such a sheet.
        BudgetCase {"unpackedSheetBeyondItsBudget", sheetDeclaring(4096, 4097, 16), "精灵图路径或尺寸与 manifest 不一致"},
        BudgetCase {"jpegSheet",
            [](SpriteFolder& f) { f.sheetFile = test::emptyJpeg({64, 32}); }, "精灵图路径或尺寸与 manifest 不一致"},
        BudgetCase {"patchPictureBeyondItsBudget",
            [](SpriteFolder& f) {
                f.patches = Json {{"door", {{"scene", 4}, {"rect", {0, 0, 1, 1}}, {"states", {"closed", "open"}}}}};
                f.extraFiles["patches/door/open.png"] = test::zeroPng(4097, 4096);
            },
            "无法读取道具补丁 door/open"},
        BudgetCase {"atlasOfZerosDeclaring120000Square",
            [](SpriteFolder& f) {
                f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {0, 0, 2, 2}}}}};
                f.extraFiles["props.png"] = test::zeroPng(120000, 120000);
            },
            "无法读取道具图集 props.png"},
        BudgetCase {"jpegAtlas",
            [](SpriteFolder& f) {
                f.props = Json {{"atlas", "props.png"}, {"images", {{"cup", {0, 0, 2, 2}}}}};
                f.extraFiles["props.png"] = test::emptyJpeg({8, 8});
            },
            "无法读取道具图集 props.png"}),
    [](const testing::TestParamInfo<BudgetCase>& info) { return std::string(info.param.name); });

// The pictures a loaded performer keeps decoded are within a part's budget
// together too: a prop list naming the whole atlas over and over, or a
// sheet that cannot be packed cut into frames that differ by a row, would
// hold gigabytes from a file of kilobytes.
TEST(SpriteHeroLoading, theImagesCutFromAPictureStayWithinItsBudgetTogether)
{
    {
        SpriteFolder folder;
        Json images = Json::object();
        // whole is how many 64 x 64 copies of the atlas fit in maxSpritePartPixels. The loop adds
        // whole + 1 props, one more than fit, and erasing cup0 later leaves exactly whole.
        const int whole = int(maxSpritePartPixels / (64 * 64));
        for (int i = 0; i <= whole; ++i)
            images["cup" + std::to_string(i)] = {0, 0, 64, 64};
        folder.props = Json {{"atlas", "props.png"}, {"images", images}};
        folder.extraFiles["props.png"] = pngOf(RgbaPixels::noise(64, 64, 3));
        const std::string failed = outcome(folder);
        // Which prop is reported is not pinned, so only the text around the name is checked.
        EXPECT_TRUE(failed.starts_with("道具 ") && failed.ends_with(" 超出图集")) << failed;
        images.erase("cup0");
        folder.props = Json {{"atlas", "props.png"}, {"images", images}};
        EXPECT_EQ(outcome(folder), "loaded") << "the whole atlas as many times as the budget holds";
    }
    {
        // A 16-bit sheet of 1024 x 1024 whose "walk" frames are the whole
        // sheet less a row each: 17 of them hold more than the budget.
        SpriteFolder folder;
        sheetDeclaring(1024, 1024, 16)(folder);
        // The size argument is 1024 * (1 + 1024 * 8), that is, 1024 rows of one byte plus 1024
        // eight-byte pixels.
        folder.sheetFile = test::zeroPng(1024, 1024, 1024 * (1 + 1024 * 8), 16);
        Json rects = Json::array();
        Json marks = Json::array();
        for (int i = 0; i < 17; ++i) {
            rects.push_back({{"x", 0}, {"y", 0}, {"w", 1024}, {"h", 1024 - i}});
            marks.push_back({{"anchor", {0.5, 1}}, {"displayScale", 1}});
        }
        folder.manifest["frame_layout"]["rows"]["walk"] = rects;
        folder.manifest["animation"]["rows"]["walk"] = {{"frames", 17}, {"fps", 12}, {"loop", true}};
        folder.registration["rows"]["walk"] = marks;
        EXPECT_EQ(outcome(folder, {"walk"}), "无法读取 walk 的帧");
        // The last rectangle and mark are removed and frames is set to 16, keeping the three
        // counts equal, since unequal counts would fail as incomplete instead.
        rects.erase(rects.size() - 1);
        marks.erase(marks.size() - 1);
        folder.manifest["frame_layout"]["rows"]["walk"] = rects;
        folder.manifest["animation"]["rows"]["walk"]["frames"] = 16;
        folder.registration["rows"]["walk"] = marks;
        EXPECT_EQ(outcome(folder, {"walk"}), "loaded");
    }
}

// --- Which frame is shown ----------------------------------------------------

TEST(SpriteClipTiming, frameIndexFollowsTheDurations)
{
    SpriteClip clip;
    clip.durations = {0.1, 0.1, 0.2};
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        bool loop;
        double t;
        std::size_t expected;
    };
    // The durations 0.1, 0.1 and 0.2 total 0.4 s. When looping, 0.1 starts frame 1, 0.4 wraps to
    // frame 0, and -0.05 wraps to 0.35 in frame 2. Without looping, times from 0.4 on hold frame
    // 2, negative times give 0, and infinite or NaN times give 0 in both modes.
    for (const Case& c : {Case {true, 0.05, 0}, Case {true, 0.1, 1}, Case {true, 0.39, 2}, Case {true, 0.4, 0},
             Case {true, 0.45, 0}, Case {true, -0.05, 2}, Case {true, inf, 0}, Case {false, 0.4, 2},
             Case {false, 5.0, 2}, Case {false, -1, 0}, Case {false, inf, 0}, Case {false, std::nan(""), 0},
             Case {false, 0.2, 2}}) {
        clip.loop = c.loop;
        EXPECT_EQ(clip.frameIndex(c.t), c.expected) << "loop " << c.loop << " t " << c.t;
    }
}

TEST(SpriteClipTiming, resolvedFramesStayInsideTheClip)
{
    SpriteFolder folder;
    // Only walk's second frame gets an airLift, so a resolved registration's airLift shows which
    // frame's row came back.
    folder.registration["rows"]["walk"][1]["airLift"] = 0.5;
    test::TempDir dir;
    const auto hero = loadSpriteHero(folder.write(dir), {"walk", "idle"});
    struct Case {
        std::optional<std::int64_t> frame;
        double time;
        std::size_t index;
    };
    // Frame 7 is clamped to walk's last index, 1, and -1 is clamped to 0. With no frame given, the
    // time picks the frame at 1/12 s per frame: 0.1 falls in frame 1, and 0.2 wraps past 1/6 to
    // about 0.033, in frame 0.
    for (const Case& c : {Case {7, 0, 1}, Case {-1, 0, 0}, Case {std::nullopt, 0.1, 1}, Case {std::nullopt, 0.2, 0}}) {
        const ResolvedFrame resolved = resolveFrame(*hero, "walk", c.frame, c.time);
        EXPECT_EQ(resolved.index, c.index);
        ASSERT_NE(resolved.registration, nullptr);
        EXPECT_EQ(resolved.registration->airLift.has_value(), c.index == 1);
        EXPECT_EQ(resolved.image.size(), QSize(16, 16));
    }
    // Asking for what was not loaded gives nothing and does not stop the stage.
    EXPECT_TRUE(resolveFrame(*hero, "jump", 0, 0).image.isNull());
    // heroFrameImage does not clamp as resolveFrame does, so indexes 2 and -1, outside walk's two
    // frames, give a null image.
    EXPECT_TRUE(heroFrameImage(*hero, "walk", 2).isNull());
    EXPECT_TRUE(heroFrameImage(*hero, "walk", -1).isNull());
}

} // namespace
} // namespace pellowmar
