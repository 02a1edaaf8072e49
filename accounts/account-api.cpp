#include "accounts/account-api.h"

#include "accounts/account-failure.h"
#include "base/async-wakeup.h"
#include "base/build-configuration.h"
#include "base/json.h"
#include "base/url-components.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

namespace pellowmar {

struct AccountAPI::State {
    std::string baseURL;
    Connection connection;
    // Made by the first request, on the thread that sends it.
    std::unique_ptr<QNetworkAccessManager> manager;

    QNetworkAccessManager& network()
    {
        // It has no cache; each request keeps cookies out (see sendRequest).
        if (!manager)
            manager = std::make_unique<QNetworkAccessManager>();
        return *manager;
    }
};

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool hasAcceptableOrigin(const std::string& baseURL)
{
    const auto origin = parseUrlComponents(baseURL);
    return origin && origin->scheme == "https" && origin->host && !origin->host->empty();
}

// The origin with the endpoint path appended as path components, so an origin
// with a path of its own keeps it in front of the endpoint.
QUrl endpointURL(const std::string& baseURL, const std::string& path)
{
    QUrl url(QString::fromStdString(baseURL), QUrl::StrictMode);
    if (!url.isValid())
        throwAccountFailure(accountCode::notConfigured);
    QString prefix = url.path(QUrl::FullyEncoded);
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    url.setPath(prefix + QString::fromStdString(path.substr(1)), QUrl::TolerantMode);
    return url;
}

QSslConfiguration tlsConfiguration(const AccountAPI::Connection& connection)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    for (const std::string& pem : connection.extraTrustedCertificates)
        configuration.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem));
    return configuration;
}

QByteArray encodeBody(const AccountBody& body)
{
    Json object = Json::object();
    // The name is captured as a name of its own: clang before 16 cannot capture
    // a structured binding.
    for (const auto& [key, value] : body)
        std::visit([&object, &name = key](const auto& v) { object[name] = v; }, value);
    return QByteArray::fromStdString(dumpJson(object));
}

// Qt reports replies with an HTTP status of 400 or more as content or server
// errors; those still carry the service's envelope. Everything else that is not
// success means the transfer itself failed.
bool transferFailed(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return false;
    const bool contentError = error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError;
    const bool serverError = error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError;
    return !contentError && !serverError;
}

QCoro::Task<AccountReply> sendRequest(std::shared_ptr<AccountAPI::State> state, std::string path,
    std::optional<AccountBody> body, std::optional<std::string> token, CancellationToken cancel)
{
    if (!hasAcceptableOrigin(state->baseURL) || !path.starts_with("/v1/"))
        throwAccountFailure(accountCode::notConfigured);
    cancel.throwIfCancelled();

    QNetworkRequest request(endpointURL(state->baseURL, path));
    request.setTransferTimeout(static_cast<int>(state->connection.idleTimeout.count()));
    // A redirect is followed only on the service's own origin: the request
    // carries the session token, which no other host may receive.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Nothing of the account session is remembered: no cookies either way, no
    // cache.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setSslConfiguration(tlsConfiguration(state->connection));
    request.setRawHeader("X-Pellowmar-Client", "app");
    request.setRawHeader("Cache-Control", "no-store");
    if (token)
        request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(*token));
    if (body)
        request.setRawHeader("Content-Type", "application/json");

    QNetworkAccessManager& network = state->network();
    std::unique_ptr<QNetworkReply, DeleteLater> reply(body ? network.post(request, encodeBody(*body)) : network.get(request));
    if (!reply->isFinished()) {
        Wakeup wakeup(cancel);
        wakeup.wakeOn(reply.get(), &QNetworkReply::finished);
        wakeup.setTimeout(state->connection.requestTimeout);
        const WakeReason reason = co_await wakeup;
        if (reason != WakeReason::notified) {
            reply->abort();
            if (reason == WakeReason::cancelled)
                throw CancelledError();
            throwAccountFailure(accountCode::networkUnknown);
        }
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || transferFailed(reply->error())) {
        if (cancel.isCancelled())
            throw CancelledError();
        throwAccountFailure(accountCode::networkUnknown);
    }
    const QByteArray bytes = reply->readAll();
    const auto envelope = decodeAccountReply(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    const int code = status.toInt();
    if (code >= 200 && code <= 299) {
        if (!envelope)
            throwAccountFailure(accountCode::invalidResponse);
        co_return *envelope;
    }
    if (!envelope)
        throwAccountFailure(accountCode::invalidResponse);
    throw AccountFailure(envelope->error.value_or(std::string(accountCode::invalidResponse)), envelope->retryAfter);
}

} // namespace

std::string defaultAccountOrigin()
{
    if (!buildConfiguration::PellowmarAuthOrigin.empty())
        return std::string(buildConfiguration::PellowmarAuthOrigin);
    return std::string(buildConfiguration::accountServiceOrigin);
}

AccountAPI::AccountAPI()
    : AccountAPI(defaultAccountOrigin())
{
}

AccountAPI::AccountAPI(std::string baseURL, Connection connection)
    : state_(std::make_shared<State>(State { std::move(baseURL), std::move(connection), nullptr }))
{
}

const std::string& AccountAPI::baseURL() const
{
    return state_->baseURL;
}

QCoro::Task<AccountReply> AccountAPI::send(std::string path, std::optional<AccountBody> body,
    std::optional<std::string> token, CancellationToken cancel) const
{
    // Not a coroutine itself: the request runs on a copy of the shared state,
    // so it never reaches back into this object after it has suspended.
    return sendRequest(state_, std::move(path), std::move(body), std::move(token), std::move(cancel));
}

} // namespace pellowmar
