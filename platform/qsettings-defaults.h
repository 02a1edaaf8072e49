#pragma once
#include "store/defaults.h"

#include <memory>
#include <string>

class QSettings;

namespace pellowmar {

// A user-defaults domain kept by QSettings in its native format: one file per
// domain, "<domain>.conf" in the user's configuration folder
// ($XDG_CONFIG_HOME). The app's own domain is "dev.pellowmar.app"; the earlier
// product's suite is "dev.dorvel.app".
//
// That format keeps text, data, lists and dictionaries as they were stored,
// but hands numbers, booleans and dates set at the top level back as their
// text; readers of such settings convert them.
class QSettingsDefaults : public Defaults {
public:
    static constexpr const char* appDomain = "dev.pellowmar.app";

    explicit QSettingsDefaults(std::string domain = appDomain);
    ~QSettingsDefaults() override;

    const std::string& domain() const { return domain_; }

    std::optional<PropertyListValue> object(std::string_view key) const override;
    void set(std::string_view key, const PropertyListValue& value) override;
    void remove(std::string_view key) override;
    std::vector<std::string> keys() const override;
    std::optional<PropertyListDictionary> persistentDomain(std::string_view name) const override;
    void removePersistentDomain(std::string_view name) override;

private:
    std::string domain_;
    std::unique_ptr<QSettings> settings_;
};

} // namespace pellowmar
