/*
 * Splits raw link text by hand into scheme, host, path and query, then reads the app's two kinds
 * of link from those parts. splitLink cuts off the fragment first, then the query, then separates
 * the host from the path. Only the path and the query items are percent-decoded; scheme and host
 * are kept as typed, so later comparisons stay exact. isAccountReturn, returnedPerformer and
 * slotOfLink all work on the LinkParts that splitLink produced.
 */
#include "app/app-links.h"

#include "base/number-text.h"

#include <QByteArray>

namespace pellowmar {

namespace {

std::string percentDecoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size()))).toStdString();
}

} // namespace

std::optional<LinkParts> splitLink(std::string_view raw)
{
    const auto colon = raw.find(':');
    // A leading colon means an empty scheme and is refused; "x:/a" is refused because the two
    // characters after the colon are not "//".
    if (colon == std::string_view::npos || colon == 0 || raw.substr(colon + 1, 2) != "//")
        return std::nullopt;
    LinkParts parts;
    parts.scheme = std::string(raw.substr(0, colon));
    std::string_view rest = raw.substr(colon + 3);
    // The fragment is dropped before the query is looked for, so a "?" after the "#" never starts
    // a query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    std::string_view query;
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    parts.host = std::string(rest.substr(0, slash));
    if (slash != std::string_view::npos)
        parts.path = percentDecoded(rest.substr(slash));
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        // Empty items, from "&&" or a trailing "&", are skipped.
        if (!item.empty()) {
            const auto equals = item.find('=');
            // The split is at the first "=", so "a=b=c" yields the name "a" and the value "b=c".
            if (equals == std::string_view::npos)
                parts.query.emplace_back(percentDecoded(item), std::nullopt);
            else
                parts.query.emplace_back(percentDecoded(item.substr(0, equals)), percentDecoded(item.substr(equals + 1)));
        }
        if (amp == std::string_view::npos)
            break;
        query.remove_prefix(amp + 1);
    }
    return parts;
}

bool isAccountReturn(const LinkParts& link)
{
    return link.scheme == "pellowmar" && link.host == "account" && link.path == "/return";
}

std::optional<std::string> returnedPerformer(const LinkParts& link)
{
    // The outer optional records that a performer item was seen and the inner one holds its value;
    // a second performer item gives none even when both values are equal.
    std::optional<std::optional<std::string>> found;
    for (const auto& [name, value] : link.query) {
        if (name != "performer")
            continue;
        if (found)
            return std::nullopt;
        found = value;
    }
    if (!found || !*found)
        return std::nullopt;
    return **found;
}

std::optional<int> slotOfLink(const LinkParts& link)
{
    if (link.scheme != "pellowmar" || link.host != "slot")
        return std::nullopt;
    std::string_view path = link.path;
    // Trailing slashes are stripped so that "/4/" reads the same as "/4".
    while (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto value = decimalInteger(path.substr(slash + 1));
    // Only 0 to 8 pass: "/9" and "/-1" give none.
    if (!value || *value < 0 || *value > 8)
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace pellowmar
