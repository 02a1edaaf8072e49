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
//
// QSettings opens the file, and the lock beside it, the blocking way: a FIFO
// there would hold the app for good, and a folder or a device holds no
// settings. A domain whose file is anything but a regular file reads as empty,
// as a file that does not parse does, and its changes last for this run;
// whatever is in the file's place is left alone.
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
    // The QSettings of the domain while its file can be used; otherwise none,
    // and the values of this run are kept in `unusable_`.
    QSettings* settings() const;

    std::string domain_;
    mutable std::unique_ptr<QSettings> settings_;
    mutable PropertyListDictionary unusable_;
};

} // namespace pellowmar
