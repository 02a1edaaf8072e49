#pragma once
#include "base/base64.h"
#include "base/json-fwd.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace pellowmar {

// What must be remembered across an app upgrade that may drop performers:
// the build that last started the model and the performers it supported, the
// performers a later build no longer supports, the update being installed,
// and the state files as they were when their performer was retired.
class AppUpgradeJournal {
public:
    struct Target {
        std::string version;
        std::int64_t build = 0;

        static Target fromJson(const Json& json);
        Json toJson() const;
        bool operator==(const Target&) const = default;
    };

    struct Recovery {
        std::optional<Bytes> publication; // the whole "desktop.json" as it was
        std::optional<Bytes> pending;     // the whole "pending-desktop.json" as it was

        static Recovery fromJson(const Json& json);
        Json toJson() const;
        bool operator==(const Recovery&) const = default;
    };

    std::optional<std::string> appIdentity;
    std::set<std::string> supported;
    std::set<std::string> retired;
    std::optional<Target> installing;
    std::optional<Recovery> recovery;
    std::optional<Bytes> retainedPending;

    // A file without "supported" or "retired" does not decode.
    static AppUpgradeJournal fromJson(const Json& json);
    // What a journal that does not decode as a whole still says about content in
    // use: the strings of its "retired" list, the members of its "recovery" and
    // its "retainedPending" that still decode. Nothing else is taken; bytes that
    // are not a JSON object give the empty journal.
    static AppUpgradeJournal salvage(std::string_view bytes);
    Json toJson() const;
    bool operator==(const AppUpgradeJournal&) const = default;
};

Bytes bytesOf(std::string_view text);
std::string textOf(const Bytes& bytes);

} // namespace pellowmar
