/*
 * Runs a fake account service on loopback HTTPS with a certificate made for the test. The server
 * handler looks up each request's exact target in `routes_` and answers 404 with "{}" when no
 * route matches. reply and hold install routes, api builds clients that trust the certificate, and
 * paths, body and bearer read the requests the server recorded.
 */
#include "tests/accounts/fake-account-service.h"

#include "tests/support/async-test.h"

namespace pellowmar::test {

FakeAccountService::FakeAccountService()
    : application_((coreApplication(), true))
    , certificate_(makeLoopbackCertificate())
    , server_(certificate_)
{
    server_.setHandler([this](const HttpRequest& request) {
        // The lookup matches the whole target, so a target with a query string would get the 404.
        const auto route = routes_.find(request.target);
        if (route == routes_.end())
            return HttpResponse::json(404, "{}");
        return route->second(request);
    });
}

AccountAPI FakeAccountService::api(AccountAPI::Connection connection) const
{
    connection.extraTrustedCertificates.push_back(certificate_.certificatePem);
    return AccountAPI(origin(), std::move(connection));
}

void FakeAccountService::reply(const std::string& path, int status, const Json& envelope)
{
    // The envelope is serialized once, when the route is set. A later reply to the same path
    // replaces the route, because `on` assigns into the map.
    const std::string text = dumpJson(envelope);
    on(path, [status, text](const HttpRequest&) { return HttpResponse::json(status, text); });
}

void FakeAccountService::hold(const std::string& path)
{
    on(path, [](const HttpRequest&) { return HttpResponse::held(); });
}

void FakeAccountService::releaseHeld(int status, const Json& envelope)
{
    server_.releaseHeld(HttpResponse::json(status, dumpJson(envelope)));
}

std::vector<std::string> FakeAccountService::paths() const
{
    std::vector<std::string> result;
    for (const HttpRequest& request : requests())
        result.push_back(request.target);
    return result;
}

Json FakeAccountService::body(const HttpRequest& request)
{
    return parseJson(request.body);
}

std::optional<std::string> FakeAccountService::bearer(const HttpRequest& request)
{
    auto value = request.header("authorization");
    if (!value)
        return std::nullopt;
    const std::string prefix = "Bearer ";
    // rfind at position 0 tests for the prefix. A non-bearer header comes back as a marked string,
    // not nullopt, so a test comparing tokens fails with the header shown.
    if (value->rfind(prefix, 0) != 0)
        return "not a bearer: " + *value;
    return value->substr(prefix.size());
}

Json accountJson(const std::string& accountId, const std::vector<std::string>& providers,
    const std::vector<std::string>& passkeyIds)
{
    Json identities = Json::array();
    for (const std::string& provider : providers)
        identities.push_back({ { "provider", provider }, { "linkedAt", 1700000000000.0 } });
    Json passkeys = Json::array();
    for (const std::string& id : passkeyIds)
        passkeys.push_back({ { "id", id }, { "createdAt", 1700000000000.0 } });
    return { { "accountId", accountId }, { "identities", identities }, { "passkeys", passkeys }, { "createdAt", 1690000000000.0 } };
}

} // namespace pellowmar::test
