// Installs a content version whose performer directory carries arbitrary copy
// rows, the way a downloaded version is installed, and composes every
// interface text that takes counts or names with the numbers and names those
// rows translate, in every language. Whatever the rows say, a composed text
// shows them as written: it never grows beyond its limit and never fills a
// row in again.
#include "base/file.h"
#include "base/json.h"
#include "content/performer-directory.h"
#include "tests/support/fuzz-files.h"
#include "tests/support/temp-dir.h"
#include "text/copy.h"
#include "text/grid-size-label.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void requireBounded(const std::string& text)
{
    require(text.size() <= Copy::maxComposedTextSize);
}

// The rows' source texts that read as small counts, and a few counts of every
// plural category besides.
std::vector<int> countsOf(const PerformerDirectoryFile::CopyTable& copy)
{
    std::vector<int> counts {0, 1, 2, 3, 5, 21};
    for (const auto& [source, texts] : copy) {
        int count = 0;
        const auto [end, error] = std::from_chars(source.data(), source.data() + source.size(), count);
        if (error == std::errc() && end == source.data() + source.size() && count >= -1000 && count <= 1000)
            counts.push_back(count);
    }
    if (counts.size() > 16)
        counts.resize(16);
    return counts;
}

void compose(const Copy& copy, int count, const std::string& name)
{
    for (const std::string& text : {
             copy.performerCount(count), copy.downloadedCount(count), copy.downloadedOfTotal(count, count + 1),
             copy.slotsStillEmpty(count), copy.placeLittleWorlds(count), copy.addWidgets(count),
             copy.removeExtraWidgets(count, count), copy.addNumberedWidgets(count), copy.revealWidgets(count),
             copy.widgetsMissing(count), copy.widgetsUpdating(count), copy.extraWidgetsHint(count, count + 2),
             copy.fewerWidgetsHint(count + 2, count), copy.unnumberedHint(count), copy.displaysHint(count),
             copy.fillSlot(count), copy.changeSlot(count, name), copy.choosePerformer(name), copy.useScene(name),
             copy.clearAnimationsMenuItem(name), copy.clearAnimationsTitle(name), copy.clearAnimationsMessage(name),
             copy.chooseLayout(count, count), copy.irregularHint(count, 2), copy.recognitionHint(name),
             copy.withCause("无法统计本地数据，请重试。", name), copy.withCause("登录项设置未完成", name),
             gridSizeLabel(count, count, copy.language)})
        requireBounded(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const test::TempDir version;
    static const test::TempDir empty;
    const std::string_view input = test::fuzzText(data, size);
    PerformerDirectoryFile::CopyTable copy;
    try {
        copy = PerformerDirectoryFile::fromJson(parseJson(input)).copy;
    } catch (const JsonError&) {
        return 0;
    }
    version.write(std::string(PerformerDirectory::fileName), input);
    try {
        PerformerDirectory::install(version.path(), {});
    } catch (const JsonError&) {
        return 0;
    } catch (const PerformerDirectoryError&) {
        return 0;
    }
    std::vector<std::string> names {"墨团"};
    for (const auto& [source, texts] : copy) {
        if (names.size() == 4)
            break;
        names.push_back(source);
    }
    for (UILanguage language : UILanguage::allCases()) {
        const Copy copyIn {language};
        for (int count : countsOf(copy))
            for (const std::string& name : names)
                compose(copyIn, count, name);
    }
    // Back to the built-in texts, so that no input depends on the one before.
    PerformerDirectory::install(empty.path(), {});
    return 0;
}
