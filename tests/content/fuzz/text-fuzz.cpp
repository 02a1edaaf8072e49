// Feeds arbitrary text to the small parsers of stored and downloaded names:
// grid texts, language codes and preferences, locale variables, UUIDs, Base64,
// performer ids, scene slugs, version names, category names, text table files
// and template placeholders. Whatever the text, a parser may only refuse it;
// what it accepts must write back to the same text (Base64: to the same bytes)
// and keep to its rules.
#include "base/base64.h"
#include "base/json.h"
#include "base/uuid.h"
#include "content-store/content-version-name.h"
#include "content/grid-size.h"
#include "content/identifiers.h"
#include "content/performer-category.h"
#include "tests/support/fuzz-files.h"
#include "text/copy.h"
#include "text/language-preference.h"
#include "text/preferred-languages.h"
#include "text/text-table.h"
#include "text/ui-language.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>

using namespace pellowmar;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<std::string> pieces(std::string_view text, char separator)
{
    std::vector<std::string> result;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = text.find(separator, at);
        result.emplace_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos)
            return result;
        at = end + 1;
    }
}

// One plain folder name: joined to a folder it names something inside it.
bool isOneFolderName(std::string_view text)
{
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string_view::npos
        && text.find('\0') == std::string_view::npos;
}

void grids(std::string_view text)
{
    if (const auto grid = GridSize::fromText(text)) {
        require(grid->isValid());
        require(GridSize::fromText(grid->id()) == grid);
    }
    try {
        const GridSize grid = GridSize::fromJson(parseJson(text));
        (void)grid.isValid();
        (void)grid.cellCount();
        (void)grid.id();
    } catch (const JsonError&) {
    }
}

void languages(std::string_view text)
{
    if (const auto language = UILanguage::fromRawValue(text))
        require(language->rawValue() == text);
    if (const auto preference = LanguagePreference::fromRawValue(text))
        require(preference->rawValue() == text);
    (void)UILanguage::resolve(pieces(text, ','));
    const auto variables = pieces(text, '\n');
    LocaleEnvironment environment;
    std::optional<std::string>* slots[] {
        &environment.language, &environment.lcAll, &environment.lcMessages, &environment.lang};
    for (std::size_t i = 0; i < std::size(slots) && i < variables.size(); ++i)
        *slots[i] = variables[i];
    (void)UILanguage::resolve(preferredLanguages(environment));
}

void identifiers(std::string_view text)
{
    if (const auto uuid = Uuid::parse(text)) {
        std::string upper(text);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        require(uuid->toString() == upper);
    }
    // Bits left over after the last byte are not checked, as most decoders do,
    // so only the length and the bytes are sure to survive a round trip.
    if (const auto bytes = base64Decode(text)) {
        const std::string again = base64Encode(*bytes);
        require(again.size() == text.size() && base64Decode(again) == bytes);
    }
    // Names that become folder names and key parts must never lead anywhere else.
    if (isPerformerID(text) || isSceneSlug(text) || isContentVersionName(text))
        require(isOneFolderName(text));
    if (const auto category = performerCategoryFromCaseName(text))
        require(caseName(*category) == text);
    if (const auto category = performerCategoryFromRawValue(text))
        require(rawValue(*category) == text);
}

void tables(std::string_view text)
{
    try {
        (void)parseTextTableFile(text);
    } catch (const JsonError&) {
    }
    const auto arguments = pieces(text, '\n');
    (void)Copy::fill(text, arguments);
    (void)Copy::fill(arguments.front(), {arguments.begin() + 1, arguments.end()});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text = test::fuzzText(data, size);
    grids(text);
    languages(text);
    identifiers(text);
    tables(text);
    return 0;
}
