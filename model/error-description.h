#pragma once
// What the user reads of a failure. The error families of the app (content,
// product, detection, ...) word their own cases in the interface language; an
// error of the system or of a parser says only what kind of trouble it was
// ("没有访问权限", "磁盘空间不足", "找不到文件", "数据无法读取", else a
// system error), translated. Paths, errno values and parser messages are
// useless to a reader and may name the user's folders, so they go to the log
// ("pellowmar.errors"), never to the screen.
#include "text/ui-language.h"

#include <exception>
#include <string>
#include <string_view>

namespace pellowmar {

// The kinds of system and parser failures the user is told about.
enum class FailureCause { permissionDenied, diskFull, fileMissing, unreadableData, other };

// The kind of `error`; errors of the app's own families are `other` (their
// description says more).
FailureCause failureCause(const std::exception& error);

// The error's text for the user in `language`, shown on its own; logs the
// error in full with `operation` ("saving the draft") so that a bug report
// can find it.
std::string errorDescription(const std::exception& error, UILanguage language, std::string_view operation);

// An inline failure: the source text `source` ("无法统计本地数据，请重试。") with
// the error's description as its cause (Copy::withCause), in `language`;
// logs the error as errorDescription does.
std::string failureText(std::string_view source, const std::exception& error, UILanguage language,
    std::string_view operation);

} // namespace pellowmar
