#pragma once
// The first-download screen's measures: the progress bar's fill, and the
// product name its wordmark stands for.
#include <string_view>

namespace pellowmar {

class UILanguage;

inline constexpr double downloadBarWidth = 280;

// The accent fill of the bar for the fraction done: never less than 2 % of the
// bar while the download runs, so that the bar visibly starts; full from 1.
double downloadBarFill(double fraction);

// "ペロウマー" in Japanese, else "pellowmar": the wordmark's label and the
// name the permission guide speaks of.
std::string_view productName(UILanguage language);

} // namespace pellowmar
