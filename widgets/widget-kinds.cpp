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

// The extension's own string table: the description of each numbered widget,
// keyed "gallery.slot.N.description". The source texts are Simplified Chinese;
// other languages go through the interface table and fall back to the source.
std::string slotDescriptionSource(int number)
{
    return "显示排列中第 " + twoDigits(number) + " 格的场景。";
}

constexpr std::string_view legacyName = "画廊格子（兼容）";
constexpr std::string_view legacyDescription = "保留已有画廊格子的配置。新布置请直接添加「01」至「09」。";

} // namespace

std::string WidgetKind::displayName(UILanguage language) const
{
    if (fixedSlot)
        return twoDigits(*fixedSlot + 1); // shown verbatim in every language
    return Copy::text(legacyName, language);
}

std::string WidgetKind::description(UILanguage language) const
{
    if (fixedSlot)
        return Copy::text(slotDescriptionSource(*fixedSlot + 1), language);
    return Copy::text(legacyDescription, language);
}

const std::vector<WidgetKind>& widgetKinds()
{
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
    for (const WidgetKind& candidate : widgetKinds())
        if (candidate.kind == kind)
            return &candidate;
    return nullptr;
}

} // namespace pellowmar
