/*
 * Builds the fixed list of widget kinds once and gives each kind a localized name and description.
 * Numbered kinds are named by their two-digit number and described by a text built around it. The
 * older configurable kind uses fixed Simplified Chinese source texts that Copy translates.
 * findWidgetKind searches that same list.
 */
#include "widgets/widget-kinds.h"

#include "detection/widget-inventory.h"
#include "text/copy.h"

namespace pellowmar {
namespace {

std::string twoDigits(int number)
{
    const std::string digits = std::to_string(number);
    return digits.size() < 2 ? "0" + digits : digits;
}

constexpr std::string_view legacyName = "画廊格子（兼容）";
constexpr std::string_view legacyDescription = "保留已有画廊格子的配置。新布置请直接添加「01」至「09」。";

} // namespace

std::string WidgetKind::displayName(UILanguage language) const
{
    if (const auto source = displayNameSource())
        return Copy::text(*source, language);
    // Reached only for numbered kinds, because a name source exists exactly when fixedSlot is
    // empty. For example, fixedSlot 4 gives "05".
    return twoDigits(*fixedSlot + 1); // shown verbatim in every language
}

std::string WidgetKind::description(UILanguage language) const
{
    return Copy::text(descriptionSource(), language);
}

std::optional<std::string> WidgetKind::displayNameSource() const
{
    if (fixedSlot)
        return std::nullopt;
    return std::string(legacyName);
}

// The texts behind the numbered widgets' description keys
// ("gallery.slot.N.description"), as Simplified Chinese source texts of the
// interface table.
std::string WidgetKind::descriptionSource() const
{
    if (fixedSlot)
        return "显示排列中第 " + twoDigits(*fixedSlot + 1) + " 格的场景。";
    return std::string(legacyDescription);
}

const std::vector<WidgetKind>& widgetKinds()
{
    // A function-local static, so the list is initialised once, even under concurrent first calls.
    // Numbers 1 to 9 give the prefix plus that digit with slots 0 to 8, and the configurable kind
    // comes last.
    static const std::vector<WidgetKind> kinds = [] {
        std::vector<WidgetKind> list;
        for (int number = 1; number <= 9; ++number)
            list.push_back({std::string(gallerySlotWidgetKindPrefix) + std::to_string(number), number - 1});
        list.push_back({std::string(galleryWidgetKind), std::nullopt});
        return list;
    }();
    return kinds;
}

const WidgetKind* findWidgetKind(std::string_view kind)
{
    // Pointers returned here stay valid for the process's life, since the list is never rebuilt.
    // An unknown string gives nullptr.
    for (const WidgetKind& candidate : widgetKinds())
        if (candidate.kind == kind)
            return &candidate;
    return nullptr;
}

} // namespace pellowmar
