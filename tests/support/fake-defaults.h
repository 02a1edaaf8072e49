/*
 * Keeps one dictionary per domain name in `domains`; object, set, remove and keys act only on the
 * dictionary named by `domain`, while persistentDomain and removePersistentDomain take any name,
 * so a test can fill `domains` directly and read another domain by changing `domain`.
 */
#pragma once
#include "store/defaults.h"

#include <map>
#include <string>

namespace pellowmar::test {

// User defaults in memory: every domain of the "system" is one dictionary in
// `domains`; this object reads and writes the one named `domain`.
class FakeDefaults : public Defaults {
public:
    explicit FakeDefaults(std::string domain = "dev.pellowmar.app") : domain(std::move(domain)) { }

    // std::less<> lets find() look a domain up by string_view without building a std::string
    // first.
    std::map<std::string, PropertyListDictionary, std::less<>> domains;
    std::string domain;

    std::optional<PropertyListValue> object(std::string_view key) const override
    {
        // A domain never written reads as having no key; lookups here never create it.
        const auto found = domains.find(domain);
        if (found == domains.end())
            return std::nullopt;
        const auto value = found->second.find(std::string(key));
        if (value == found->second.end())
            return std::nullopt;
        return value->second;
    }
    void set(std::string_view key, const PropertyListValue& value) override
    {
        // operator[] creates the domain on its first write, so set() is the only method that adds
        // a domain.
        domains[domain].insert_or_assign(std::string(key), value);
    }
    void remove(std::string_view key) override
    {
        const auto found = domains.find(domain);
        if (found != domains.end())
            found->second.erase(std::string(key));
    }
    std::vector<std::string> keys() const override
    {
        std::vector<std::string> result;
        if (const auto found = domains.find(domain); found != domains.end())
            for (const auto& [key, value] : found->second)
                result.push_back(key);
        return result;
    }
    std::optional<PropertyListDictionary> persistentDomain(std::string_view name) const override
    {
        const auto found = domains.find(name);
        // A domain that exists but holds no keys answers nullopt, the same as a missing one: after
        // set("a") then remove("a") it is reported absent.
        if (found == domains.end() || found->second.empty())
            return std::nullopt;
        return found->second;
    }
    void removePersistentDomain(std::string_view name) override
    {
        if (const auto found = domains.find(name); found != domains.end())
            domains.erase(found);
    }
};

} // namespace pellowmar::test
