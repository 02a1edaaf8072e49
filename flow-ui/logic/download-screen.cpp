/*
 * Measures for the first-download screen's progress bar and wordmark label.
 */
#include "flow-ui/logic/download-screen.h"

#include "text/ui-language.h"

#include <algorithm>
#include <cmath>

namespace pellowmar {

double downloadBarFill(double fraction)
{
    // NaN counts as zero, so it and negatives draw 5.6 of 280.
    if (std::isnan(fraction))
        fraction = 0;
    if (fraction >= 1)
        return downloadBarWidth;
    return std::max(fraction, 0.02) * downloadBarWidth;
}

std::string_view productName(UILanguage language)
{
    return language == UILanguage::ja ? "ペロウマー" : "pellowmar";
}

} // namespace pellowmar
