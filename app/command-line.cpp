#include "app/command-line.h"

#include <limits>

namespace pellowmar {

namespace {

// The argument after the first `option`, when there is one.
std::optional<QString> valueOf(const QStringList& arguments, const char* option)
{
    const qsizetype at = arguments.indexOf(QLatin1String(option));
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments[at + 1];
}

// An optional sign, then digits only, within 32 bits.
std::optional<std::int32_t> parseInt32(const QString& text)
{
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    if (at == text.size())
        return std::nullopt;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text[at].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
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
    const auto process = parseInt32(*text);
    if (!process || *process <= 0 || *process == ownProcess)
        return std::nullopt;
    return process;
}

std::optional<UILanguage> uiLanguageArgument(const QStringList& arguments)
{
    const auto code = valueOf(arguments, arguments::uiLanguage);
    if (!code)
        return std::nullopt;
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
