#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QNetworkRequest;
class QUrl;

namespace pellowmar {

// The content service: its origin, to which request paths are appended, and
// the key that signs every request. The service only ever sees signed GETs:
// the signing time and an HMAC-SHA256 of method, path and time.
class ContentRemote {
public:
    // The environment variable that points a local run or a test at another
    // content service; it replaces the endpoint of the build configuration.
    static constexpr const char* endpointVariable = "PELLOWMAR_CONTENT_ENDPOINT";

    // Throws std::invalid_argument for an endpoint that is not an absolute
    // https URL (plain http only on a loopback host: 127.0.0.1, ::1,
    // localhost) or a key that is not 32 bytes.
    ContentRemote(std::string endpoint, std::string key);

    // The endpoint and key this build was configured with, the endpoint
    // replaced by `endpointVariable` when that is set. Throws
    // std::invalid_argument naming the variable when its value is refused.
    static ContentRemote configured();

    const std::string& endpoint() const { return endpoint_; }
    const std::string& key() const { return key_; }

    // A GET of `path` ("v1/manifest.json") under the endpoint, signed at `now`
    // (seconds since 1970) plus `offset`, rounded to the nearest second. Caches
    // and cookies play no part: every content request goes to the service.
    QNetworkRequest signedRequest(std::string_view path, double offset, double now) const;

    // The path under the endpoint that names `url` ("v1/manifest.json"), as
    // signedRequest takes it: none when `url` lies on another origin (scheme,
    // host and port), outside the endpoint's folder, or carries a query, a
    // fragment or user information. Where the service redirects a request,
    // this is what is asked next.
    std::optional<std::string> pathOf(const QUrl& url) const;

private:
    std::string endpoint_;
    std::string key_;
};

// Whether `endpoint` may name the content service: https, or http on a
// loopback host for local runs and tests.
bool isAcceptedContentEndpoint(std::string_view endpoint);

// The signing message of a GET of `path` at the signing time `time`.
std::string contentSigningMessage(std::string_view path, std::int64_t time);
// HMAC-SHA256 of `message` under `key` in base64url without padding (43
// characters).
std::string contentSignature(std::string_view key, std::string_view message);

// Both lists walked in step, each pair of bytes combined by exclusive or; as
// long as the shorter list. The build stores the endpoint and the key as two
// such lists each, so that neither sits in the program as plain text.
std::vector<std::uint8_t> xorJoin(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b);

} // namespace pellowmar
