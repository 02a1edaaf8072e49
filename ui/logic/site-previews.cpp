/*
 * Checks the configured site origin, reads the data script as text and parses only the JSON
 * between the marker and the final semicolon. It then turns each listed portrait into an absolute
 * URL or nothing. portraitURL checks the written URL before resolution and the resolved QUrl after
 * it. It matches scheme, host and port against the origin and requires a decoded path under one of
 * the two picture folders. sitePortraits runs it for every entry of the index, keyed by id.
 */
#include "ui/logic/site-previews.h"

#include "base/json.h"
#include "base/url-components.h"

#include <QString>
#include <QStringDecoder>
#include <QUrl>

#include <cstdlib>

namespace pellowmar {

namespace {

constexpr std::string_view marker = "window.PELLOWMAR = ";
constexpr std::string_view portraitFolders[] = {"/assets/scenes/", "/assets/performers/"};

bool isLoopbackHost(std::string_view host)
{
    // Compared exactly; parse lower-cases the host first, so "LOCALHOST" also passes.
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

std::string withoutBrackets(std::string host)
{
    // Strips one pair of outer brackets only; "[]" becomes empty, which parse refuses.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

// Hexadecimal digits, colons and the dots of an embedded IPv4 address, with at
// least one colon.
bool isIPv6Literal(std::string_view host)
{
    // Expects lower case, which parse ensures; "fe80::1" passes, while a bracketed name without a
    // colon is refused.
    return host.find(':') != std::string_view::npos
        && host.find_first_not_of("0123456789abcdef:.") == std::string_view::npos;
}

// A path whose decoded segments still hold "." or ".." after resolution came
// from escapes the resolution did not see; the server might read them.
bool hasDotSegment(const QString& path)
{
    // Splits the decoded path, so a segment written with percent escapes is compared as its
    // decoded text.
    const QStringList segments = path.split(u'/');
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

} // namespace

std::optional<SiteOrigin> SiteOrigin::parse(std::string_view text)
{
    const auto url = parseUrlComponents(text);
    if (!url || !url->scheme || !url->host || url->host->empty() || url->user || url->password || url->queryItems
        || url->fragment || !(url->path.empty() || url->path == "/"))
        return std::nullopt;
    SiteOrigin origin;
    origin.scheme = *url->scheme;
    origin.host = QString::fromStdString(withoutBrackets(*url->host)).toLower().toStdString();
    // Brackets hold an IPv6 address and nothing else ("[]" holds nothing): the
    // origin must read the same once written back.
    const bool bracketed = url->host->size() >= 2 && url->host->front() == '[' && url->host->back() == ']';
    if (origin.host.empty() || (bracketed && !isIPv6Literal(origin.host)))
        return std::nullopt;
    origin.port = url->port.value_or(-1);
    if (origin.scheme == "https")
        return origin.port == -1 ? std::optional(origin) : std::nullopt;
    if (origin.scheme == "http" && isLoopbackHost(origin.host))
        return origin;
    return std::nullopt;
}

std::optional<SiteOrigin> SiteOrigin::configured()
{
    // An empty variable counts as unset, so the build's own origin applies.
    const char* variable = std::getenv(std::string(siteOriginVariable).c_str());
    if (variable && *variable)
        return parse(variable);
    return parse(PELLOWMAR_SITE_ORIGIN);
}

std::string SiteOrigin::toString() const
{
    // After parse only IPv6 hosts hold a colon, so the colon alone decides the brackets; the port,
    // if any, follows them.
    const bool ipv6 = host.find(':') != std::string::npos;
    std::string text = scheme + "://" + (ipv6 ? "[" + host + "]" : host);
    if (port >= 0)
        text += ":" + std::to_string(port);
    return text;
}

std::optional<SitePreviewIndex> parseDataScript(std::string_view body)
{
    // Checked on the raw bytes before decoding, so a body of exactly siteDataScriptLimit bytes is
    // refused.
    if (static_cast<long long>(body.size()) >= siteDataScriptLimit)
        return std::nullopt;
    // Stateless decoding with an error check refuses invalid UTF-8 instead of replacing it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())));
    if (decoder.hasError())
        return std::nullopt;
    // The first marker wins; any later marker becomes part of the text handed to the JSON parser.
    const qsizetype at = text.indexOf(QLatin1String(marker.data(), static_cast<qsizetype>(marker.size())));
    if (at < 0)
        return std::nullopt;
    // Trimming both ends lets line breaks follow the final semicolon.
    QString rest = text.mid(at + static_cast<qsizetype>(marker.size())).trimmed();
    if (!rest.endsWith(u';'))
        return std::nullopt;
    // Only one semicolon is removed; with "};;" the remaining one reaches the JSON parser.
    rest.chop(1);
    try {
        const Json json = parseJson(rest.toStdString());
        const JsonReader reader(json);
        const Json* performers = reader.find("performers");
        if (!performers || !performers->is_array())
            return std::nullopt;
        SitePreviewIndex index;
        for (const Json& item : *performers) {
            const JsonReader entry(item);
            // Entries keep the script's order, duplicates included; required throws on a missing
            // or mistyped id, which the catch below turns into no value.
            index.performers.push_back({entry.required<std::string>("id"), entry.optional<std::string>("portrait")});
        }
        return index;
    } catch (const std::exception&) {
        // Malformed JSON, a missing id or a member of the wrong kind: the
        // whole script is refused, silently.
        return std::nullopt;
    }
}

std::optional<std::string> portraitURL(const SiteOrigin& origin, const std::optional<std::string>& portrait)
{
    if (!portrait)
        return std::nullopt;
    const auto written = parseUrlComponents(*portrait);
    // Credentials refuse the portrait even when everything else matches.
    if (!written || written->user || written->password)
        return std::nullopt;
    // A scheme or host written in the path is compared as written, case
    // included, before resolution lower-cases it.
    if (written->scheme && *written->scheme != origin.scheme)
        return std::nullopt;
    // Brackets are stripped before comparing, so "[::1]" matches the origin host "::1"; the case
    // is kept, so an upper-case host fails against the lower-cased origin.
    if (written->host && withoutBrackets(*written->host) != origin.host)
        return std::nullopt;
    // The root ends in "/", so a relative "assets/scenes/a.png" resolves to
    // "/assets/scenes/a.png".
    const QUrl root(QString::fromStdString(origin.toString() + "/"));
    const QUrl relative(QString::fromStdString(*portrait), QUrl::StrictMode);
    if (!relative.isValid())
        return std::nullopt;
    const QUrl url = root.resolved(relative);
    // The checks repeat on the resolved URL, since resolution supplies scheme, host and port for
    // relative input; QUrl reports -1 for no port, matching the origin's -1.
    if (!url.isValid() || url.scheme().toStdString() != origin.scheme || url.host().toStdString() != origin.host
        || url.port() != origin.port || !url.userInfo().isEmpty())
        return std::nullopt;
    // The decoded path is tested, so percent escapes cannot hide a dot segment or imitate a folder
    // prefix.
    const QString path = url.path(QUrl::FullyDecoded);
    if (hasDotSegment(path))
        return std::nullopt;
    // Each prefix ends in "/", so a path such as "/assets/scenesX/a.png" matches neither folder.
    for (const std::string_view folder : portraitFolders) {
        if (path.startsWith(QLatin1String(folder.data(), static_cast<qsizetype>(folder.size()))))
            return url.toString(QUrl::FullyEncoded).toStdString();
    }
    return std::nullopt;
}

std::map<std::string, std::optional<std::string>> sitePortraits(const SiteOrigin& origin, const SitePreviewIndex& index)
{
    std::map<std::string, std::optional<std::string>> portraits;
    for (const SitePreviewIndex::Entry& entry : index.performers)
        portraits.insert_or_assign(entry.id, portraitURL(origin, entry.portrait));
    return portraits;
}

} // namespace pellowmar
