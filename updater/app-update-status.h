#pragma once
#include <QDateTime>
#include <QObject>

#include <optional>
#include <string>

namespace pellowmar {

// Where the self-updater stands, as the menus and the settings show it.
struct AppUpdateStatus {
    Q_GADGET

public:
    enum class Phase { idle, checking, downloading, ready, installing, failed };
    Q_ENUM(Phase)

    Phase phase = Phase::idle;
    // Display version of the update being handled.
    std::optional<std::string> version;
    // When the last update cycle ended or an update became ready.
    std::optional<QDateTime> lastCheck;
    // Text of the last failure.
    std::optional<std::string> error;

    friend bool operator==(const AppUpdateStatus&, const AppUpdateStatus&) = default;
};

using AppUpdatePhase = AppUpdateStatus::Phase;

} // namespace pellowmar
