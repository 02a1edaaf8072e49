#pragma once
#include "store/property-list-value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellowmar {

// A user-defaults domain: the app's own settings, or the suite the earlier
// product kept. The store and the model see settings only through this, so the
// back end (QSettings in platform/) stays out of the Qt-free layers and tests
// use an in-memory one. No operation fails: a setting that cannot be read is
// absent, and writes are best effort, as for any preference.
class Defaults {
public:
    virtual ~Defaults() = default;

    // The value stored under `key` in this domain, or no value.
    virtual std::optional<PropertyListValue> object(std::string_view key) const = 0;
    virtual void set(std::string_view key, const PropertyListValue& value) = 0;
    virtual void remove(std::string_view key) = 0;
    // The keys of this domain, sorted.
    virtual std::vector<std::string> keys() const = 0;

    // The whole domain of another name (or this one), or no value when that
    // domain holds nothing.
    virtual std::optional<PropertyListDictionary> persistentDomain(std::string_view name) const = 0;
    virtual void removePersistentDomain(std::string_view name) = 0;

    // The value under `key` when it is text.
    std::optional<std::string> string(std::string_view key) const
    {
        auto value = object(key);
        if (!value || !value->holds<std::string>())
            return std::nullopt;
        return *value->get<std::string>();
    }
};

} // namespace pellowmar
