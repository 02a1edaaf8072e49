#include "platform/secret-service.h"

#include "platform/secret-service-call.h"

#include <memory>

namespace pellowmar {

namespace {

using secrets::ItemList;
using secrets::ServiceCall;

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

struct AttributesUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, AttributesUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValueHandle = std::unique_ptr<SecretValue, ValueUnref>;

Attributes attributesOf(const std::string& service, const std::string& key)
{
    return Attributes(secret_attributes_build(itemSchema(), "service", service.c_str(), "account", key.c_str(), nullptr));
}

std::vector<std::string> pathsOf(const ItemList& items)
{
    std::vector<std::string> paths;
    for (GList* item = items.get(); item; item = item->next)
        paths.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item->data)));
    return paths;
}

// The item's secret as loaded by a search, or no value while it is locked.
std::optional<Bytes> loadedSecret(gpointer item)
{
    const ValueHandle value(secret_item_get_secret(SECRET_ITEM(item)));
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(secret_value_get(value.get(), &length));
    return Bytes(data, data + length);
}

// Finds the key's items, locked or not, and unlocks them all (the service
// may prompt); then finds them again, since the first answers still describe
// them as locked.
ItemList unlockedItems(ServiceCall& call, GHashTable* attributes, SecretSearchFlags flags)
{
    ItemList found = call.search(itemSchema(), attributes, SECRET_SEARCH_NONE);
    if (!found)
        return found;
    call.unlock(pathsOf(found));
    return call.search(itemSchema(), attributes, flags);
}

} // namespace

SecretServiceError::SecretServiceError(std::string request, SecretServiceProblem problem, const std::string& detail)
    : std::runtime_error("secret service " + request + ": " + detail)
    , request_(std::move(request))
    , problem_(problem)
{
}

SecretServiceItems::SecretServiceItems(std::string service, std::chrono::milliseconds answerTime)
    : service_(std::move(service))
    , answerTime_(answerTime)
{
}

std::optional<Bytes> SecretServiceItems::read(const std::string& key, const CancellationToken& stop) const
{
    ServiceCall call("lookup", answerTime_, stop);
    const Attributes attributes = attributesOf(service_, key);
    const ItemList items = unlockedItems(call, attributes.get(), SECRET_SEARCH_LOAD_SECRETS);
    if (!items)
        return std::nullopt;
    for (GList* item = items.get(); item; item = item->next) {
        if (auto bytes = loadedSecret(item->data))
            return bytes;
    }
    call.fail(SecretServiceProblem::refused, "the item stayed locked");
}

void SecretServiceItems::write(const std::string& key, const Bytes& value, const CancellationToken& stop) const
{
    ServiceCall call("store", answerTime_, stop);
    SecretService* secrets = call.service();

    // The default collection is where the item goes; it may have to be
    // unlocked first. When there is none yet, storing makes one.
    secrets::AsyncAnswer collectionAnswer;
    secret_collection_for_alias(secrets, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr,
        &secrets::AsyncAnswer::deliver, collectionAnswer.slot());
    call.waitFor(collectionAnswer, "default collection");
    GError* rawError = nullptr;
    const secrets::GObjectHandle<SecretCollection> collection(
        secret_collection_for_alias_finish(collectionAnswer.result(), &rawError));
    call.check("default collection", rawError);
    if (collection)
        call.unlock({ g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get())) });

    const ValueHandle secret(
        secret_value_new(reinterpret_cast<const gchar*>(value.data()), static_cast<gssize>(value.size()), "text/plain"));
    // The label is what the desktop's keyring manager lists; it names the
    // item the way the attributes do rather than in any one language.
    const std::string label = service_ + "/" + key;
    const Attributes attributes = attributesOf(service_, key);
    secrets::AsyncAnswer stored;
    secret_service_store(secrets, itemSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
        secret.get(), nullptr, &secrets::AsyncAnswer::deliver, stored.slot());
    call.waitFor(stored, "store");
    rawError = nullptr;
    const bool storedOk = secret_service_store_finish(secrets, stored.result(), &rawError);
    call.check("store", rawError);
    if (!storedOk)
        call.fail(SecretServiceProblem::refused, "store: not stored");

    // Only the value read back counts as stored: a collection that a prompt
    // left locked would otherwise pass for success.
    const ItemList items = call.search(itemSchema(), attributes.get(), SECRET_SEARCH_LOAD_SECRETS);
    for (GList* item = items.get(); item; item = item->next) {
        if (loadedSecret(item->data) == value)
            return;
    }
    call.fail(SecretServiceProblem::refused, "the value did not reach the keyring");
}

void SecretServiceItems::remove(const std::string& key, const CancellationToken& stop) const
{
    ServiceCall call("clear", answerTime_, stop);
    const Attributes attributes = attributesOf(service_, key);
    const ItemList items = unlockedItems(call, attributes.get(), SECRET_SEARCH_NONE);
    for (GList* item = items.get(); item; item = item->next) {
        secrets::AsyncAnswer deleted;
        secret_item_delete(SECRET_ITEM(item->data), nullptr, &secrets::AsyncAnswer::deliver, deleted.slot());
        call.waitFor(deleted, "delete");
        GError* rawError = nullptr;
        secret_item_delete_finish(SECRET_ITEM(item->data), deleted.result(), &rawError);
        call.check("delete", rawError);
    }
    // Removed means gone: an item the service kept fails the call.
    if (call.search(itemSchema(), attributes.get(), SECRET_SEARCH_NONE))
        call.fail(SecretServiceProblem::refused, "an item is still there");
}

} // namespace pellowmar
