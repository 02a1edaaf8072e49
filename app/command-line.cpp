/*
 * Reads options from the argument list by exact whole-string matching: flags count anywhere in the
 * list, a valued option takes the argument after its first occurrence, and links are picked out by
 * prefix. Numbers are parsed with decimalInteger and range-checked before they are narrowed.
 */
#include "app/command-line.h"

#include "base/number-text.h"

#include <limits>

namespace pellowmar {

namespace {

// The argument after the first `option`, when there is one.
std::optional<QString> valueOf(const QStringList& arguments, const char* option)
{
    const qsizetype at = arguments.indexOf(QLatin1String(option));
    // An option that is the last argument has no value, so ["app", "--ui-language"] gives none.
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments[at + 1];
}

} // namespace

bool wantsWidgetDiagnosis(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(arguments::diagnoseWidgets));
}

bool wantsVersion(const QStringList& arguments)
{
    return arguments.contains(QLatin1String(arguments::version));
}

std::optional<std::int32_t> relaunchAfterProcess(const QStringList& arguments, std::int64_t ownProcess)
{
    const auto text = valueOf(arguments, arguments::relaunchAfterProcess);
    if (!text)
        return std::nullopt;
    const auto process = decimalInteger(text->toStdString());
    // The value must be positive and fit in int32 before the cast, so the cast never truncates;
    // the own process id is refused so the app never waits on itself.
    if (!process || *process <= 0 || *process > std::numeric_limits<std::int32_t>::max() || *process == ownProcess)
        return std::nullopt;
    return static_cast<std::int32_t>(*process);
}

std::optional<UILanguage> uiLanguageArgument(const QStringList& arguments)
{
    const auto code = valueOf(arguments, arguments::uiLanguage);
    if (!code)
        return std::nullopt;
    // fromRawValue decides whether the code names a supported language.
    return UILanguage::fromRawValue(code->toStdString());
}

QStringList linkArguments(const QStringList& arguments)
{
    QStringList links;
    // The first argument is the program.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1String("pellowmar:"), Qt::CaseInsensitive))
            links.append(arguments[i]);
    }
    return links;
}

} // namespace pellowmar
