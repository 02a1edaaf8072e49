// What a JPEG costs to read by its bytes, whatever its segments, and what
// sound photographs cost, each against a plain file in the same run:
// - Segments/<reading>/<layout>: a 64 x 64 photograph grown to its kind's
//   file limit (64 MiB for a scene picture, 4 MiB for a portrait of the web
//   site) by one kind of segment over and over, millions of them: empty
//   comments, empty EXIF segments, one-byte comments (which its decoder is
//   never handed), and empty JFIF and Adobe segments, stray restart markers
//   and quantisation tables again and again (which it is). The yardstick
//   ("plain") is a photograph of the kind's whole budget in full colour at
//   the highest quality, the most bytes a real picture of it takes. Readings:
//   the install check's header (InstallCheck), a scene's background of 768
//   pixels (SceneThumbnail), a portrait of the site on its card from its
//   bytes (SitePortrait).
// - CommentCount/<count>: a 64 x 64 photograph after that many empty
//   comments, read as a scene's background: the time follows the count, not
//   its square.
// - Photograph/<row>: the sound photographs of tests/content/photographs.h
//   read as a scene's background, each beside the same picture baseline
//   with its colour at half resolution and nothing else (<row>/plain).
// Counters: "peak_MiB" is the most heap one decode held at once on its
// thread (tests/support/allocation-meter.h), output included; "file_MB" the
// file's size; bytes_per_second the file's bytes over the time.
#include "base/file.h"
#include "content/content-file-limits.h"
#include "content/content-picture.h"
#include "tests/content/photographs.h"
#include "tests/support/allocation-meter.h"
#include "tests/support/temp-dir.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace pellowmar;
namespace fs = std::filesystem;
using Kind = ContentPictureKind;

constexpr double mebibyte = 1 << 20;

test::TempDir& folder()
{
    static test::TempDir made;
    return made;
}

// Each file written once for the program.
const fs::path& fileOf(const std::string& name, const std::function<std::string()>& make)
{
    static std::map<std::string, fs::path> files;
    auto found = files.find(name);
    if (found == files.end())
        found = files.emplace(name, folder().write(name, make())).first;
    return found->second;
}

std::string grownWith(const std::string& jpeg, const std::string& segment, std::size_t size)
{
    std::string fill;
    fill.reserve(size);
    while (fill.size() + segment.size() + jpeg.size() <= size)
        fill += segment;
    return jpeg.substr(0, 2) + fill + jpeg.substr(2);
}

const std::string& smallPhotograph()
{
    static const std::string bytes = test::photograph({64, 64});
    return bytes;
}

struct SegmentLayout {
    const char* name;
    std::string segment; // none: the plain yardstick
};

const std::vector<SegmentLayout>& segmentLayouts()
{
    static const std::vector<SegmentLayout> all {
        {"plain", ""},
        {"emptyComments", std::string("\xFF\xFE\x00\x02", 4)},
        {"emptyExifSegments", std::string("\xFF\xE1\x00\x02", 4)},
        {"oneByteComments", std::string("\xFF\xFE\x00\x03"
                                        "c",
                                5)},
        {"emptyJfifSegments", std::string("\xFF\xE0\x00\x02", 4)},
        {"emptyAdobeSegments", std::string("\xFF\xEE\x00\x02", 4)},
        {"strayRestartMarkers", std::string("\xFF\xD0", 2)},
        {"quantisationTables", std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01')},
    };
    return all;
}

const fs::path& segmentFile(const SegmentLayout& layout, std::size_t limit)
{
    return fileOf(std::string(layout.name) + "-" + std::to_string(limit), [&layout, limit] {
        if (layout.segment.empty()) {
            // The whole budget in full colour at the highest quality; for a
            // smaller limit, the largest square such a photograph within it.
            test::PhotographShape shape {4096, 4096, test::ChromaSampling::full, false, 100};
            std::string bytes = test::photograph(shape);
            while (bytes.size() > limit) {
                shape.width = shape.height = shape.width * 7 / 8;
                bytes = test::photograph(shape);
            }
            return bytes;
        }
        return grownWith(smallPhotograph(), layout.segment, limit);
    });
}

void report(benchmark::State& state, const fs::path& file, std::size_t peak)
{
    state.counters["peak_MiB"] = double(peak) / mebibyte;
    state.counters["file_MB"] = double(fs::file_size(file)) / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(fs::file_size(file)));
}

// One decode metered and judged.
template <class Read>
void measure(benchmark::State& state, const fs::path& file, const Read& read)
{
    std::size_t peak = 0;
    for (auto _ : state) {
        test::AllocationMeter meter;
        if (!read())
            state.SkipWithError("the picture was not read");
        peak = std::max(peak, meter.peakBytes());
    }
    report(state, file, peak);
}

void installCheck(benchmark::State& state, const SegmentLayout& layout)
{
    const fs::path& file = segmentFile(layout, maxPictureBytes);
    measure(state, file, [&file] { return budgetedPictureFileHeader(file, Kind::scenePicture).has_value(); });
}

void sceneThumbnail(benchmark::State& state, const fs::path& file)
{
    measure(state, file, [&file] { return !readPictureThumbnail(file, Kind::scenePicture, 768).isNull(); });
}

void sitePortrait(benchmark::State& state, const SegmentLayout& layout)
{
    const fs::path& file = segmentFile(layout, maxSitePortraitBytes);
    const QByteArray bytes = QByteArray::fromStdString(readFile(file, FollowLinks::yes, maxSitePortraitBytes));
    measure(state, file,
        [&bytes] { return !decodePictureToFit(bytes, Kind::sitePortrait, QSize(472, 176)).isNull(); });
}

void commentCount(benchmark::State& state)
{
    const auto count = std::size_t(state.range(0));
    const fs::path& file = fileOf("comments-" + std::to_string(count), [count] {
        return grownWith(smallPhotograph(), std::string("\xFF\xFE\x00\x02", 4), smallPhotograph().size() + 4 * count);
    });
    sceneThumbnail(state, file);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    for (const SegmentLayout& layout : segmentLayouts()) {
        benchmark::RegisterBenchmark((std::string("Segments/InstallCheck/") + layout.name).c_str(),
            [&layout](benchmark::State& state) { installCheck(state, layout); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("Segments/SceneThumbnail/") + layout.name).c_str(),
            [&layout](benchmark::State& state) { sceneThumbnail(state, segmentFile(layout, maxPictureBytes)); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((std::string("Segments/SitePortrait/") + layout.name).c_str(),
            [&layout](benchmark::State& state) { sitePortrait(state, layout); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::RegisterBenchmark("CommentCount", commentCount)
        ->Arg(10000)
        ->Arg(20000)
        ->Arg(40000)
        ->Arg(80000)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    for (const test::NamedPhotograph& photograph : test::soundPhotographs()) {
        const std::string name = std::string("Photograph/") + photograph.name;
        benchmark::RegisterBenchmark(name.c_str(),
            [&photograph](benchmark::State& state) {
                sceneThumbnail(state, fileOf(photograph.name, [&photograph] { return test::soundPhotograph(photograph); }));
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark((name + "/plain").c_str(),
            [&photograph](benchmark::State& state) {
                sceneThumbnail(state, fileOf(std::string(photograph.name) + "-plain", [&photograph] {
                    return test::photograph({photograph.shape.width, photograph.shape.height});
                }));
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
