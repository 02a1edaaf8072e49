/*
 * Builds signed requests to the content service and decides which URLs may reach it. configured()
 * assembles the endpoint and key with xorJoin, or takes the endpoint from the environment, and the
 * constructor checks both again. signedRequest appends a path to the endpoint and signs the
 * method, path and rounded time with HMAC-SHA256 in base64url; pathOf turns a redirect target back
 * into such a path.
 */
#include "content-store/content-remote.h"

#include "content-store/content-service-configuration.h"

#include <QNetworkRequest>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace pellowmar {

namespace {

// The key length the constructor demands; a key rebuilt by xorJoin is only as long as the shorter
// of its two lists.
constexpr std::size_t keyBytes = 32;
// Qt aborts a request whose transfer stalls for this long.
constexpr int requestTimeoutMilliseconds = 30'000;

std::string text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Three bytes become four characters, and a trailing one or two bytes become two or three
// characters, with no padding: a 32-byte HMAC gives 40 plus 3, so 43 characters.
std::string base64Url(const unsigned char* bytes, std::size_t count)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string result;
    std::size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned value = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int shift : {18, 12, 6, 0})
            result.push_back(alphabet[(value >> shift) & 0x3F]);
    }
    if (count - i == 1) {
        const unsigned value = unsigned(bytes[i]) << 16;
        result.push_back(alphabet[(value >> 18) & 0x3F]);
        result.push_back(alphabet[(value >> 12) & 0x3F]);
    } else if (count - i == 2) {
        const unsigned value = unsigned(bytes[i]) << 16 | unsigned(bytes[i + 1]) << 8;
        for (int shift : {18, 12, 6})
            result.push_back(alphabet[(value >> shift) & 0x3F]);
    }
    return result;
}

} // namespace

bool isAcceptedContentEndpoint(std::string_view endpoint)
{
    const QUrl url(QString::fromUtf8(endpoint.data(), qsizetype(endpoint.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https"))
        return true;
    const QString host = url.host();
    return scheme == QLatin1String("http")
        && (host == QLatin1String("127.0.0.1") || host == QLatin1String("::1") || host == QLatin1String("localhost"));
}

ContentRemote::ContentRemote(std::string endpoint, std::string key)
    : endpoint_(std::move(endpoint))
    , key_(std::move(key))
{
    if (!isAcceptedContentEndpoint(endpoint_))
        throw std::invalid_argument("The content service endpoint \"" + endpoint_
            + "\" is not an absolute https URL (plain http is only for 127.0.0.1, ::1 or localhost)");
    if (key_.size() != keyBytes)
        throw std::invalid_argument("The content service signing key must be 32 bytes");
}

ContentRemote ContentRemote::configured()
{
    // The key is rebuilt before the override is looked at, so requests to another endpoint are
    // still signed with the build's key.
    std::string key = text(xorJoin(configuration::contentKeyA, configuration::contentKeyB));
    // An empty variable counts as unset; a refused value throws rather than falling back to the
    // configured endpoint.
    if (const char* override = std::getenv(endpointVariable); override && *override) {
        if (!isAcceptedContentEndpoint(override))
            throw std::invalid_argument(std::string(endpointVariable) + " = \"" + override
                + "\" is not an absolute https URL (plain http is only for 127.0.0.1, ::1 or localhost)");
        return ContentRemote(override, std::move(key));
    }
    return ContentRemote(text(xorJoin(configuration::contentEndpointA, configuration::contentEndpointB)), std::move(key));
}

QNetworkRequest ContentRemote::signedRequest(std::string_view path, double offset, double now) const
{
    QUrl url(QString::fromStdString(endpoint_));
    QString base = url.path();
    // Trailing slashes are dropped and then exactly one is added: an endpoint path "/api/" and a
    // path "v1/m.json" give "/api/v1/m.json".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QLatin1Char('/') + QString::fromUtf8(path.data(), qsizetype(path.size())));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(requestTimeoutMilliseconds);

    // Halves round away from zero, as the service rounds.
    const std::int64_t time = std::llround(now + offset);
    // The header carries the same rounded time as the signed message: now 100.4 plus offset 0.1 is
    // 100.5, which rounds to 101 for both.
    const std::string signature = contentSignature(key_, contentSigningMessage(path, time));
    request.setRawHeader("X-Pellowmar-Time", QByteArray::number(qint64(time)));
    request.setRawHeader("X-Pellowmar-Signature", QByteArray::fromStdString(signature));
    request.setRawHeader("X-Pellowmar-Engine", "1");
    return request;
}

std::optional<std::string> ContentRemote::pathOf(const QUrl& url) const
{
    const QUrl endpoint(QString::fromStdString(endpoint_));
    const auto port = [](const QUrl& u) { return u.port(u.scheme() == QLatin1String("https") ? 443 : 80); };
    if (!url.isValid() || url.scheme() != endpoint.scheme() || url.host() != endpoint.host()
        || port(url) != port(endpoint) || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    // Encoded paths are compared against the folder closed by a slash, so "/api" does not claim
    // "/apix/m"; "/api/v1/m.json" yields "v1/m.json", still encoded, and the folder itself yields
    // none.
    QString folder = endpoint.path(QUrl::FullyEncoded);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(folder) || path.size() == folder.size())
        return std::nullopt;
    return path.mid(folder.size()).toStdString();
}

std::string contentSigningMessage(std::string_view path, std::int64_t time)
{
    // Path "v1/m.json" at time 42 gives "GET", "/v1/m.json" and "42" on three lines.
    return "GET\n/" + std::string(path) + "\n" + std::to_string(time);
}

std::string contentSignature(std::string_view key, std::string_view message)
{
    unsigned char code[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // HMAC returns null on failure and writes the code's length, which is 32 for SHA-256.
    if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), code, &length))
        throw std::runtime_error("HMAC-SHA256 is unavailable in the crypto library");
    return base64Url(code, length);
}

std::vector<std::uint8_t> xorJoin(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    std::vector<std::uint8_t> result;
    // Lists of 3 and 5 bytes give a result of 3 bytes.
    const std::size_t count = std::min(a.size(), b.size());
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(std::uint8_t(a[i] ^ b[i]));
    return result;
}

} // namespace pellowmar
