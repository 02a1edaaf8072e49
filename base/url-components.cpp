/*
 * Splits a URL reference into scheme, user, password, host, port, path, query items and fragment,
 * percent-decoding each part on the way. parseUrlComponents first refuses any character outside
 * the URL set. It then cuts the text from the right end inward: the fragment after the first '#',
 * the query after the first '?', a scheme before a colon that comes ahead of any '/', and an
 * authority after a leading "//", which parseAuthority splits further. What is left is the path,
 * and any part whose decoding fails makes the whole parse give no value.
 */
#include "base/url-components.h"

#include "base/number-text.h"

#include <algorithm>

namespace pellowmar {

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Unreserved, reserved and "%" (escapes are checked when decoding).
bool isUrlCharacter(char c)
{
    if (isAlpha(c) || isDigit(c))
        return true;
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=%";
    return allowed.find(c) != std::string_view::npos;
}

// Copies bytes up to each '%', which must be followed by two hex digits; a negative hexDigitValue
// and the text's end both count as a bad digit. "a%2Fb" gives "a/b", while "a%4" or "%zz" gives no
// value.
std::optional<std::string> percentDecode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        const int high = i + 1 < text.size() ? hexDigitValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? hexDigitValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        result.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return result;
}

bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text.front()))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

std::optional<std::vector<UrlQueryItem>> parseQuery(std::string_view query)
{
    std::vector<UrlQueryItem> items;
    if (query.empty())
        return items;
    std::size_t start = 0;
    while (true) {
        // Items are cut at each '&', and min clamps the npos of the last search to the end. A
        // trailing '&', as in "a=1&", adds a last item with an empty name and no value.
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        // Only the first '=' divides, so "k=a=b" has the value "a=b". Without '=' the value stays
        // absent, unlike "k=", whose value is an empty string.
        const std::size_t equals = item.find('=');
        auto name = percentDecode(item.substr(0, equals));
        if (!name)
            return std::nullopt;
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = percentDecode(item.substr(equals + 1));
            if (!value)
                return std::nullopt;
        }
        items.push_back({ std::move(*name), std::move(value) });
        if (end == query.size())
            break;
        start = end + 1;
    }
    return items;
}

// Splits "user:password@host:port" into the components.
bool parseAuthority(std::string_view authority, UrlComponents& url)
{
    std::string_view hostPort = authority;
    // The first '@' ends the user info, so a second one after it is refused rather than read as
    // part of the host.
    const std::size_t at = authority.find('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        hostPort = authority.substr(at + 1);
        if (hostPort.find('@') != std::string_view::npos)
            return false;
        const std::size_t colon = userInfo.find(':');
        auto user = percentDecode(userInfo.substr(0, colon));
        if (!user)
            return false;
        url.user = std::move(*user);
        if (colon != std::string_view::npos) {
            auto password = percentDecode(userInfo.substr(colon + 1));
            if (!password)
                return false;
            url.password = std::move(*password);
        }
    }
    std::string_view host = hostPort;
    std::string_view port;
    bool hasPort = false;
    // A bracketed host keeps its brackets and may hold colons: "[::1]:8080" gives host "[::1]" and
    // port 8080. Anything after ']' other than ':' is refused.
    if (!hostPort.empty() && hostPort.front() == '[') {
        const std::size_t close = hostPort.find(']');
        if (close == std::string_view::npos)
            return false;
        host = hostPort.substr(0, close + 1);
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = hostPort.find(':');
        if (colon != std::string_view::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
            hasPort = true;
        }
        if (host.find_first_of("[]") != std::string_view::npos)
            return false;
    }
    auto decodedHost = percentDecode(host);
    if (!decodedHost)
        return false;
    url.host = std::move(*decodedHost);
    // "host:" names no port.
    if (hasPort && !port.empty()) {
        // At most five digits reach stoi, so it cannot overflow; "65536" passes this test and is
        // refused by the range check below.
        if (port.size() > 5 || !std::all_of(port.begin(), port.end(), isDigit))
            return false;
        const int value = std::stoi(std::string(port));
        if (value > 65535)
            return false;
        url.port = value;
    }
    return true;
}

} // namespace

std::vector<UrlQueryItem> UrlComponents::queryItemsNamed(std::string_view name) const
{
    std::vector<UrlQueryItem> result;
    if (queryItems) {
        for (const UrlQueryItem& item : *queryItems) {
            if (item.name == name)
                result.push_back(item);
        }
    }
    return result;
}

std::optional<UrlComponents> parseUrlComponents(std::string_view text)
{
    if (!std::all_of(text.begin(), text.end(), isUrlCharacter))
        return std::nullopt;
    UrlComponents url;
    std::string_view rest = text;

    // The fragment is split off first, so a '?' or ':' inside it stays in the fragment; a second
    // '#' is refused.
    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        auto fragment = percentDecode(rest.substr(hash + 1));
        if (!fragment || rest.substr(hash + 1).find('#') != std::string_view::npos)
            return std::nullopt;
        url.fragment = std::move(*fragment);
        rest = rest.substr(0, hash);
    }
    // The query is split off before the scheme is looked for, so the colon in "p?a=b:c" is not
    // taken for a scheme.
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.queryItems = parseQuery(rest.substr(question + 1));
        if (!url.queryItems)
            return std::nullopt;
        rest = rest.substr(0, question);
    }

    const std::size_t colon = rest.find(':');
    const std::size_t slash = rest.find('/');
    // A colon ends a scheme only when no '/' comes before it: "x:y" gives scheme "x" and path "y",
    // while "a/b:c" is all path.
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        const std::string_view scheme = rest.substr(0, colon);
        // A colon in the first segment of a relative path is not allowed either.
        if (!isScheme(scheme))
            return std::nullopt;
        url.scheme = std::string(scheme);
        rest = rest.substr(colon + 1);
    }

    // An authority is read only after "//" and runs to the next '/'; the rest, slash included, is
    // the path. So "mailto:a@b" has no host and the path "a@b".
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        const std::size_t end = std::min(rest.find('/'), rest.size());
        if (!parseAuthority(rest.substr(0, end), url))
            return std::nullopt;
        rest = rest.substr(end);
    }
    auto path = percentDecode(rest);
    if (!path)
        return std::nullopt;
    url.path = std::move(*path);
    return url;
}

} // namespace pellowmar
