#include "platform/secret-service.h"

#include <libsecret/secret.h>

#include <memory>

namespace pellowmar {

namespace {

// Generic secrets told apart by service and account, as a keychain's generic
// passwords are.
const SecretSchema* itemSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema made {};
        made.name = "org.freedesktop.Secret.Generic";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return &schema;
}

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValueHandle = std::unique_ptr<SecretValue, ValueUnref>;

[[noreturn]] void fail(const char* request, const ErrorHandle& error)
{
    throw SecretServiceError(request, error && error->message ? error->message : "no answer");
}

} // namespace

SecretServiceError::SecretServiceError(std::string request, const std::string& detail)
    : std::runtime_error("secret service " + request + ": " + detail)
    , request_(std::move(request))
{
}

SecretServiceItems::SecretServiceItems(std::string service)
    : service_(std::move(service))
{
}

std::optional<Bytes> SecretServiceItems::read(const std::string& key) const
{
    GError* rawError = nullptr;
    ValueHandle value(secret_password_lookup_binary_sync(itemSchema(), nullptr, &rawError,
        "service", service_.c_str(), "account", key.c_str(), nullptr));
    const ErrorHandle error(rawError);
    if (error)
        fail("lookup", error);
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    return Bytes(data, data + length);
}

void SecretServiceItems::write(const std::string& key, const Bytes& value) const
{
    ValueHandle secret(secret_value_new(reinterpret_cast<const gchar*>(value.data()),
        static_cast<gssize>(value.size()), "text/plain"));
    // The label is what the desktop's keyring manager lists; it names the
    // item the way the attributes do rather than in any one language.
    const std::string label = service_ + "/" + key;
    GError* rawError = nullptr;
    const gboolean stored = secret_password_store_binary_sync(itemSchema(), SECRET_COLLECTION_DEFAULT,
        label.c_str(), secret.get(), nullptr, &rawError,
        "service", service_.c_str(), "account", key.c_str(), nullptr);
    const ErrorHandle error(rawError);
    if (error || !stored)
        fail("store", error);
}

void SecretServiceItems::remove(const std::string& key) const
{
    GError* rawError = nullptr;
    // False without an error when there was nothing to remove.
    secret_password_clear_sync(itemSchema(), nullptr, &rawError,
        "service", service_.c_str(), "account", key.c_str(), nullptr);
    const ErrorHandle error(rawError);
    if (error)
        fail("clear", error);
}

} // namespace pellowmar
