#pragma once
// What the app reads from its process arguments. Arguments are whole strings,
// compared case-sensitively; an option and its value are two arguments, and
// anything not named here is ignored (the toolkit's own options pass through).
#include "text/ui-language.h"

#include <QStringList>

#include <cstdint>
#include <optional>

namespace pellowmar {

namespace arguments {
inline constexpr const char* diagnoseWidgets = "--diagnose-widgets";
inline constexpr const char* relaunchAfterProcess = "--relaunch-after-process";
inline constexpr const char* uiLanguage = "--ui-language";
inline constexpr const char* version = "--version";
} // namespace arguments

// "--diagnose-widgets" anywhere in the list.
bool wantsWidgetDiagnosis(const QStringList& arguments);
// "--version" anywhere in the list.
bool wantsVersion(const QStringList& arguments);

// The process named after the first "--relaunch-after-process": a 32-bit
// decimal with an optional sign. None when the option is missing or last, the
// value does not parse, or it is 0, negative or `ownProcess`.
std::optional<std::int32_t> relaunchAfterProcess(const QStringList& arguments, std::int64_t ownProcess);

// The language after the first "--ui-language", when it is one of the eight
// interface languages.
std::optional<UILanguage> uiLanguageArgument(const QStringList& arguments);

// The "pellowmar:" links among the arguments, in their order (the desktop
// entry passes a link it opens as an argument). The scheme is compared without
// regard to case, as URL schemes are.
QStringList linkArguments(const QStringList& arguments);

} // namespace pellowmar
