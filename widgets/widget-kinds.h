#pragma once
// The ten widget kinds. The app recognises placed widgets by these strings, so
// kinds, families and intents never change.
#include "text/ui-language.h"

#include <optional>
#include <string>
#include <vector>

namespace pellowmar {

struct WidgetKind {
    std::string kind;
    // The slot a numbered widget stands for; none for the older widget whose
    // slot is part of its configuration.
    std::optional<int> fixedSlot;

    std::string displayName(UILanguage language) const;
    std::string description(UILanguage language) const;
    // The source texts behind them: the numbered widgets' names are shown as
    // they are and have none.
    std::optional<std::string> displayNameSource() const;
    std::string descriptionSource() const;
};

// The numbered widgets "01" to "09", then the older configurable one.
const std::vector<WidgetKind>& widgetKinds();
const WidgetKind* findWidgetKind(std::string_view kind);

// Every kind offers exactly these, in this order: the only square families.
inline const std::vector<std::string>& widgetKindFamilies()
{
    static const std::vector<std::string> families {"small", "large"};
    return families;
}

} // namespace pellowmar
